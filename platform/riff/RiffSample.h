#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/riff/RiffFile.h"
#include "platform/riff/RiffLoop.h"

// An audio file image in memory: its header values, one linear buffer per
// channel and the interleaved frame buffer that the file holds. Samples are
// signed little-endian integers of 1 to 4 bytes. Linear buffers given with
// SetLinBuffer stay the caller's; those made by CreateLinBuffers belong to
// the image until DetachLinBuffers hands them over. Buffers are malloc'ed so
// that whoever takes one over can free it.
class RiffSample {
public:
    virtual ~RiffSample();
    RiffSample(const RiffSample&) = delete;
    RiffSample& operator=(const RiffSample&) = delete;

    void SetChannelCount(int channels);
    int GetChannelCount() const { return static_cast<int>(lin_.size()); }
    void SetName(const char* name) { name_ = name ? name : ""; }
    const std::string& GetName() const { return name_; }

    void SetSampleRate(uint32_t rate) { sampleRate_ = rate; }
    uint32_t GetSampleRate() const { return sampleRate_; }
    void SetBitsPerSample(int bits) { bits_ = bits; }
    int GetBitsPerSample() const { return bits_; }
    void SetKey(int key) { key_ = key; }
    int GetKey() const { return key_; }
    void SetFineTune(int cents) { fineTune_ = cents; }
    int GetFineTune() const { return fineTune_; }
    std::vector<RiffLoop>& Loops() { return loops_; }
    const std::vector<RiffLoop>& Loops() const { return loops_; }

    // Uses buffer in place for channel (frames samples of bytesPerSample).
    void SetLinBuffer(void* buffer, int bytesPerSample, uint32_t frames, int channel);
    void* GetLinBuffer(int channel) const;
    int GetLinBytesPerSample(int channel) const;
    uint32_t GetLinSize(int channel) const;

    // Builds the interleaved buffer from the linear buffers at the widest
    // width among them; shorter channels are padded with silence.
    bool CreateInterleavedBuffer();
    void DeleteInterleavedBuffer();
    // Splits the interleaved buffer into owned linear buffers of bits width.
    bool CreateLinBuffers(int bits);
    // Lets go of the linear buffers without freeing them.
    void DetachLinBuffers();

    uint32_t GetFrameCount() const { return frames_; }
    const std::vector<uint8_t>& Interleaved() const { return interleaved_; }

    // Channels, rate, a supported width and at least one interleaved frame.
    bool IsValid() const;

    // Writes the whole image and closes the file, which then replaces its
    // target; on any failure the target stays as it was.
    bool Write(RiffFile& file) const;
    bool WriteToMem(std::vector<uint8_t>& image) const;
    bool ReadFromMem(const void* data, size_t length);
    bool ReadFromFile(const char* path);

    virtual bool IsBigEndian() const = 0;

protected:
    RiffSample() = default;
    virtual int FileFormat() const = 0;

private:
    struct Channel {
        void* buffer = nullptr;
        int bytesPerSample = 0;
        uint32_t frames = 0;
        bool owned = false;
    };
    void FreeOwnedLin();
    bool Decode(void* vio, void* user);

    std::vector<Channel> lin_;
    std::vector<uint8_t> interleaved_;
    uint32_t frames_ = 0;
    std::string name_;
    uint32_t sampleRate_ = 44100;
    int bits_ = 16;
    int key_ = 60;
    int fineTune_ = 0;
    std::vector<RiffLoop> loops_;
};
