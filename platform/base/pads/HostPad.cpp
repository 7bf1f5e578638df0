/*
 * Stores the last value given to a pad and reports it as signal lines. SetValue only stores;
 * PassOn emits the line, then counts it and wakes WaitSent. lock_ guards the value and the count.
 */
#include "platform/base/pads/HostPad.h"

#include <chrono>

#include "platform/base/pads/HostSignals.h"
#include "platform/base/objects/ValueText.h"

void HostPad::SetValue(const ROCParam* value) {
    std::lock_guard<std::mutex> guard(lock_);
    if (value)
        value_ = *value;
    else
        value_.SetNone();
}

void HostPad::PassOn() {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(lock_);
        text = ValueText(&value_);
    }
    // Emitted without lock_ held, so an echo that calls Value() on this pad does not block on the
    // same mutex.
    HostEmitSignal("pad " + name_ + " <- " + text);
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Counted after the line is emitted, so whoever WaitSent releases finds the line already
        // recorded.
        ++sent_;
    }
    sentChanged_.notify_all();
}

void HostPad::SetInitial(const ROCParam& value) {
    std::lock_guard<std::mutex> guard(lock_);
    value_ = value;
}

bool HostPad::WaitSent(unsigned count, long ms) const {
    std::unique_lock<std::mutex> guard(lock_);
    // The count is tested before waiting too, so a total already reached answers true at once,
    // even with 0 ms.
    return sentChanged_.wait_for(guard, std::chrono::milliseconds(ms < 0 ? 0 : ms), [&] { return sent_ >= count; });
}

int32_t HostPad::DataType() const {
    std::lock_guard<std::mutex> guard(lock_);
    return value_.Type();
}

void HostPad::NotifyChanged() {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(lock_);
        text = ValueText(&value_);
    }
    HostEmitSignal("pad " + name_ + " changed " + text);
}

ROCParam HostPad::Value() const {
    std::lock_guard<std::mutex> guard(lock_);
    return value_;
}
