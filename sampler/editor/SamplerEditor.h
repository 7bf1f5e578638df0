#pragma once
#include <cstdint>
#include <string>

class akaiProgram;

// The editor state behind one PepSamplerProgram script object: the program it
// holds (through the akai library), its dirty flag and its MIDI channel, with
// the program lifecycle and the channel operations. Runs on the host's
// calling thread only.
class SamplerEditor {
public:
    static constexpr int32_t kOmni = -1;
    static constexpr int32_t kReleasing = 99;  // the channel while the program goes

    SamplerEditor();
    virtual ~SamplerEditor();
    SamplerEditor(const SamplerEditor&) = delete;
    SamplerEditor& operator=(const SamplerEditor&) = delete;

    akaiProgram* Program() const { return program_; }
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }

    // MIDI channel: -1 Omni, 0..31 channels 1..32.
    int32_t GetMidiChannel() const { return midiChannel_; }
    int32_t SetMidiChannel(int32_t value);
    std::string GetMidiChannelText() const;
    // Parses text and rewrites it to the channel's text (or "Omni").
    void SetMidiChannelText(std::string& text);
    // Recomputes the channel mask of this editor's program over every editor.
    void UpdateChannelMask();

    // Program lifecycle; the old program goes before a new one is asked for.
    bool ReadProgram(const char* path, int32_t loadSamples, const int32_t* channel);
    bool FindProgram(const char* name, const int32_t* channel);
    // source may be this very editor; its program stays alive until copied.
    bool CreateProgram(const SamplerEditor* source, bool copySamples);
    bool WriteProgram(const char* path, int32_t mode);
    std::string FileName() const;
    void SetFileName(const char* path);
    std::string SetUniqueFilePath();
    bool IsValid() const { return program_ != nullptr; }
    bool IsLocked() const;
    // The editor's flag, or a changed zone sample.
    bool ProgramOrSamplesDirty() const;

protected:
    void ReleaseProgram();
    // Leaves the editor list and releases the program; the first steps of
    // destruction, which a derived editor runs before its own parts go.
    void Retire();

private:
    void TakeProgram(akaiProgram* program, const int32_t* channel);

    akaiProgram* program_ = nullptr;
    bool dirty_ = false;
    int32_t midiChannel_ = 0;  // first set when a program is read, found or created
};
