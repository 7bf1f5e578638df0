#pragma once
#include "platform/riff/RiffSample.h"

// An AIFF image: COMM and SSND, the name in NAME, loops and key in MARK/INST.
class AifSample : public RiffSample {
public:
    bool IsBigEndian() const override { return true; }

protected:
    int FileFormat() const override;
};
