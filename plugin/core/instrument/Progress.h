#pragma once
#include <cstdint>

class ROCParam;

// Progress of the instrument's long operations. A target that holds a script
// object (an object value) gets the script methods "OnKivoProgressStart",
// "OnKivoProgressSet" and "OnKivoProgressStop" where that object has them; an
// object value without a script object shows nothing; no target at all, or
// a value of another type, goes to the host's ProgressIndicator.
void ProgressStart(const ROCParam* target, const char* text, int32_t maximum);
void ProgressSet(const ROCParam* target, int32_t position);
void ProgressStop(const ROCParam* target);

// Starts progress on construction and stops it when it goes out of scope, so
// that every start is matched by a stop on every way out.
class ProgressScope {
public:
    ProgressScope(const ROCParam* target, const char* text, int32_t maximum) : target_(target) {
        ProgressStart(target, text, maximum);
    }
    ~ProgressScope() { ProgressStop(target_); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void Set(int32_t position) const { ProgressSet(target_, position); }

private:
    const ROCParam* target_;
};
