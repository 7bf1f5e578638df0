#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/akai/genericLoop.h"

class RiffSample;
class WavSample;
class AifSample;
struct SampleChannels;

// Sample file types.
enum : int { kSampleTypeNone = 0, kSampleTypeS = 1, kSampleTypeWav = 2, kSampleTypeAif = 3 };

// A sample of the library: one channel of a file (or the whole file, channel
// -1, which presents its first channel), its header values and loops. The
// frames of all channels of one file are shared by the samples that present
// them (the channel chain). Frames are signed little-endian integers of the
// sample's width. The reference count counts the holders; the last
// deleteSample frees the sample.
class genericSample {
public:
    using GetMethod = int32_t (genericSample::*)(int32_t index) const;
    using SetMethod = void (genericSample::*)(int32_t index, int32_t value);

    genericSample();
    genericSample(const genericSample&) = delete;
    genericSample& operator=(const genericSample&) = delete;

    // Resets to an empty sample of type (1 "s", 2 "wav", 3 "aif") with channels.
    bool create(int type, int channels);
    // A new sample over the same frames presenting channel; reference count 1.
    genericSample* createChannelRef(int channel);
    // Drops one reference; at none tells the deletion notice and frees.
    void deleteSample();

    uint32_t lockValue = 0;
    // A word of its own for each sample made (told apart by SampleCompare).
    const uint32_t identity;
    int32_t refCount = 1;
    uint8_t dirty = 0;
    int32_t channel = -1;
    int type = kSampleTypeWav;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    int32_t key = 60;
    int32_t playbackType = 0;
    int8_t holdLoopTuneOff = 0;
    int32_t tune = 0;  // 3072 units to the octave
    int32_t start = 0;
    int32_t end = 0;
    int32_t loopCount = 0;
    genericLoop loops[16];

    const char* getFilePath() const { return path_.empty() ? nullptr : path_.c_str(); }
    void setFilePath(const char* path) { path_ = path ? path : ""; }
    const char* getName() const { return name_.empty() ? nullptr : name_.c_str(); }
    void setName(const char* name) { name_ = name ? name : ""; }

    int32_t getFrameCount() const;
    int getChannelCount() const;
    bool setChannelCount(int channels);
    bool setChannel(int channel);
    // Converts the frames of every channel to the new width (8, 16, 24, 32).
    bool setBitsPerSample(int bits);
    // Copies the header values to the other samples of the same file.
    void updateChannels();
    // The samples that present the frames of this one's file (the channel
    // chain), this one among them.
    const std::vector<genericSample*>& channelChain() const;
    // Takes rate, width, key, playback type, tunes, markers and loops of from.
    void copyHeaderFrom(const genericSample& from);

    // c = -1 is the presented channel.
    void* getChannelBuffer(int c) const;
    int getChannelBytesPS(int c) const;
    int32_t getChannelSize(int c) const;
    // Address of frame index of the presented channel, none outside the frames.
    void* getBufferAdr(int32_t index) const;
    // Takes over a malloc'ed buffer for the presented channel.
    void setBuffer(void* buffer, int bytesPerSample, int32_t frames);
    GetMethod GetBufferGetMethod() const;
    SetMethod GetBufferSetMethod(int flag) const;

    void setPitchData(const float* data, int32_t count);
    void clearPitchData() { pitch_.clear(); }
    const std::vector<float>& getPitchData() const { return pitch_; }

    // Takes over the image (with linear buffers made) and its values.
    bool setWavSample(WavSample* image, int flag);
    bool setImageValues(RiffSample& image);  // takes linear buffers and values
    void writeValuesToWav(WavSample& image) const;
    void writeValuesToAif(AifSample& image) const;

    // Bytes the frames of the whole file take.
    uint64_t getMemorySize() const;

private:
    ~genericSample();
    void writeValues(RiffSample& image) const;
    int presented() const { return channel < 0 ? 0 : channel; }
    int32_t get8(int32_t i) const;
    int32_t get16(int32_t i) const;
    int32_t get24(int32_t i) const;
    int32_t get32(int32_t i) const;
    void set8(int32_t i, int32_t v);
    void set16(int32_t i, int32_t v);
    void set24(int32_t i, int32_t v);
    void set32(int32_t i, int32_t v);

    std::string path_;
    std::string name_;
    std::shared_ptr<SampleChannels> frames_;
    std::vector<float> pitch_;
};
