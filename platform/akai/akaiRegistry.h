#pragma once
// Inside the library: the live programs and samples it knows of.
#include <vector>

class akaiProgram;
class genericSample;

namespace akai_registry {
std::vector<akaiProgram*>& Programs();
std::vector<genericSample*>& Samples();
void Forget(std::vector<genericSample*>& list, genericSample* s);
}  // namespace akai_registry
