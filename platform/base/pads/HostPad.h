// A pad made by the host for a script ("$p = pad" in nimbo): it keeps the
// last value it was given and reports each one as "pad NAME <- VALUE".
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"

class HostPad : public ROCPad {
public:
    explicit HostPad(std::string name) : name_(std::move(name)) {}

    void SetValue(const ROCParam* value) override;
    void PassOn() override;
    int32_t DataType() const override;
    // Reported as "pad NAME changed VALUE".
    void NotifyChanged() override;

    const std::string& Name() const { return name_; }
    // The last value taken, as a copy (the pad may be fed from another thread).
    ROCParam Value() const;
    // Sets the data value without sending it (the value the pad starts with).
    void SetInitial(const ROCParam& value);
    // Waits until the pad has sent at least count values since it was made;
    // answers false when ms milliseconds passed first.
    bool WaitSent(unsigned count, long ms) const;

private:
    std::string name_;
    mutable std::mutex lock_;
    mutable std::condition_variable sentChanged_;
    ROCParam value_;
    unsigned sent_ = 0;
};
