#pragma once
#include "platform/riff/RiffSample.h"

// A WAV image: fmt and data, the name in a LIST/INFO chunk, loops and key in smpl.
class WavSample : public RiffSample {
public:
    bool IsBigEndian() const override { return false; }

protected:
    int FileFormat() const override;
};
