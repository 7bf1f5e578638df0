/*
 * Records what plug-ins signal to the host: simulation codes in one list, text lines in another,
 * both behind one lock. Lines enter through HostEmitSignal, whether from a pad's PassOn or from
 * AddUpdateAlgo. Readers get copies, so they can go on using them while other threads add more.
 */
#include "platform/base/pads/HostSignals.h"

#include <cstdio>
#include <mutex>

#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ValueText.h"

namespace {

// Device library callbacks reach the host on their own thread: one lock
// guards what is recorded.
struct Signals {
    std::mutex lock;
    std::vector<int> simCalls;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> echo;
};

Signals& State() {
    static Signals* signals = new Signals;  // outlives every static object
    return *signals;
}

}  // namespace

std::vector<int> HostSimCalls() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().simCalls;
}

std::vector<std::string> HostSignalLines() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().lines;
}

void HostClearSignals() {
    // Empties both records but leaves the echo in place.
    std::lock_guard<std::mutex> guard(State().lock);
    State().simCalls.clear();
    State().lines.clear();
}

void HostSetSignalEcho(std::function<void(const std::string&)> echo) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().echo = std::move(echo);
}

void HostEmitSignal(const std::string& line) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().lines.push_back(line);
    // The echo runs with the lock held, which keeps echoed lines in recorded order. It must not
    // call back into functions here that take the lock, since a std::mutex cannot be locked twice
    // by one thread.
    if (State().echo) State().echo(line);
}

void HostPadDeliver(RIOObject* pad, ROCParam* value) {
    // The cast below is unchecked, so null and objects that are not pads have to be turned away
    // here.
    if (!pad || !pad->isROCPad()) return;
    ROCPad* target = static_cast<ROCPad*>(pad);
    // The value must be set first, because a pad such as HostPad reports its stored value in
    // PassOn.
    target->SetValue(value);
    target->PassOn();
}

void ROCAtom::SimCall(int code) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().simCalls.push_back(code);
}

void ROCAlgo::SendValue(RIOObject* pad, ROCParam* value) { HostPadDeliver(pad, value); }

void ROCAlgo::AddUpdateAlgo(const uint32_t key[5], ROCParam* value) {
    // The longest text is 7 characters for "update " and 5 times 11 for the words, 62 in all, so
    // it fits with its final zero.
    char words[64];
    std::snprintf(words, sizeof words, "update 0x%X 0x%X 0x%X 0x%X 0x%X ", key[0], key[1], key[2], key[3],
                  key[4]);
    HostEmitSignal(words + ValueText(value));
}
