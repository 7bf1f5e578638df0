// What the host does with the signals a plug-in sends it outside a script
// call: simulation calls around device commands, parameter updates from the
// instrument, values handed to pads. The host records each as a line, and
// nimbo prints the lines as they come.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RIOObject;
class ROCParam;

// Recorded simulation-call codes, oldest first.
std::vector<int> HostSimCalls();
// Recorded lines ("update ...", "pad NAME <- VALUE"), oldest first.
std::vector<std::string> HostSignalLines();
void HostClearSignals();
// Where each line also goes as it is made (nimbo prints it); empty: nowhere.
void HostSetSignalEcho(std::function<void(const std::string&)> echo);
// Records a line (may be called from any thread).
void HostEmitSignal(const std::string& line);

// Hands a new value to a pad: the pad takes it, then passes it on.
void HostPadDeliver(RIOObject* pad, ROCParam* value);
