/*
 * Gives each editor one hold on a library program and keeps that program's channel mask matched to
 * the editors that use it. Read, find and create all release the old program first, then take the
 * new one, settle the channel and lock the program if LockAllSetting() is on. The mask is shared
 * by the editors of a program and is rebuilt from the editor list, so an editor must be in that
 * list for its channel to count.
 */
#include "sampler/editor/SamplerEditor.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/akai/akaiProgram.h"
#include "sampler/editor/EditorInstanceList.h"
#include "sampler/editor/SamplerSettings.h"

SamplerEditor::SamplerEditor() { TheEditorInstanceList().Append(this); }

SamplerEditor::~SamplerEditor() { Retire(); }

// Leaving the list comes first, so the mask rebuilt by ReleaseProgram no longer meets this editor.
// On a second call program_ is already null and the release does nothing.
void SamplerEditor::Retire() {
    TheEditorInstanceList().Remove(this);
    ReleaseProgram();
}

int32_t SamplerEditor::SetMidiChannel(int32_t value) {
    // Every negative value becomes Omni, while a value above 31 leaves the channel as it was.
    if (value < 0) {
        midiChannel_ = kOmni;
    } else if (value <= 31) {
        midiChannel_ = value;
    }
    if (program_) {
        // Omni is stored as 255 (-1 & 0xFF), which the signed header read in TakeProgram turns
        // back into -1.
        program_->hdr.set8(akaiHdr::MidiChannel, static_cast<uint32_t>(midiChannel_) & 0xFF);
        UpdateChannelMask();
    }
    return midiChannel_;
}

std::string SamplerEditor::GetMidiChannelText() const {
    if (midiChannel_ < 0) return "Omni";
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(midiChannel_) + 1);
    return text;
}

void SamplerEditor::SetMidiChannelText(std::string& text) {
    if (text.empty()) return;
    // An "o" anywhere wins before a number is looked for, so "zero" also means Omni.
    if (text.find_first_of("oO") != std::string::npos) {
        midiChannel_ = kOmni;
        text = "Omni";
    } else {
        // atol gives 0 for text without a leading number, so n - 1 is -1 and the channel stays.
        // "32abc" gives channel 31 and the text becomes "32".
        long n = std::atol(text.c_str());
        if (n - 1 >= 0 && n - 1 <= 31) midiChannel_ = static_cast<int32_t>(n - 1);
        text = GetMidiChannelText();
    }
    if (program_) {
        program_->hdr.set8(akaiHdr::MidiChannel, static_cast<uint32_t>(midiChannel_) & 0xFF);
        UpdateChannelMask();
    }
}

// Channels 0 and 2 on the same program give 1 | 4 = 5, and one Omni editor sets all bits and ends
// the walk. Channels outside 0..31, such as kReleasing or a header's 40, add no bit; shifting by
// them would be undefined.
void SamplerEditor::UpdateChannelMask() {
    if (!program_) return;
    program_->channelMask = 0;
    for (const SamplerEditor* e : TheEditorInstanceList().Editors()) {
        if (e->program_ != program_) continue;
        if (e->midiChannel_ == kOmni) {
            program_->channelMask = 0xFFFFFFFFu;
            return;
        }
        if (e->midiChannel_ >= 0 && e->midiChannel_ <= 31) program_->channelMask |= 1u << e->midiChannel_;
    }
}

void SamplerEditor::ReleaseProgram() {
    if (!program_) return;
    // This must happen while program_ is still set, or the mask of a program that other editors
    // keep would not be rebuilt.
    midiChannel_ = kReleasing;
    UpdateChannelMask();
    if (LockAllSetting()) unlockAkaiProgram(program_);
    deleteAkaiProgram(program_);
    program_ = nullptr;
}

void SamplerEditor::TakeProgram(akaiProgram* program, const int32_t* channel) {
    program_ = program;
    if (channel) {
        midiChannel_ = *channel;  // as given, without a range check or a header write
        UpdateChannelMask();
    } else {
        int32_t fromHeader = program_ ? program_->hdr.i8(akaiHdr::MidiChannel) : 0;
        // Stored first because SetMidiChannel ignores values above 31: a header byte of 40 stays
        // 40 instead of leaving the previous channel in place.
        midiChannel_ = fromHeader;
        SetMidiChannel(fromHeader);
    }
    if (program_ && LockAllSetting()) lockAkaiProgram(program_);
}

bool SamplerEditor::ReadProgram(const char* path, int32_t loadSamples, const int32_t* channel) {
    ReleaseProgram();
    TakeProgram(readAkaiProgram(nullptr, path, loadSamples), channel);
    return program_ != nullptr;
}

bool SamplerEditor::FindProgram(const char* name, const int32_t* channel) {
    ReleaseProgram();
    TakeProgram(findAkaiProgram(nullptr, name), channel);
    return program_ != nullptr;
}

bool SamplerEditor::CreateProgram(const SamplerEditor* source, bool copySamples) {
    // Hold the source program across the release: the source may be this
    // editor, or share its program with it.
    akaiProgram* from = source ? source->program_ : nullptr;
    // Read before the release, which sets midiChannel_ to kReleasing when the source is this
    // editor.
    int32_t fromChannel = source ? source->midiChannel_ : 0;
    if (from) ++from->refCount;
    ReleaseProgram();
    program_ = newAkaiProgram();
    midiChannel_ = program_ ? program_->hdr.i8(akaiHdr::MidiChannel) : 0;
    if (program_) {
        if (from) {
            program_->copyFrom(from, copySamples);
            midiChannel_ = fromChannel;
        } else {
            program_->setDefault();
        }
        // Puts the chosen channel into the new program's header and mask.
        SetMidiChannel(midiChannel_);
        if (LockAllSetting()) lockAkaiProgram(program_);
    }
    if (from) deleteAkaiProgram(from);
    return program_ != nullptr;
}

bool SamplerEditor::WriteProgram(const char* path, int32_t mode) {
    if (!program_) return false;
    const char* target = path && *path ? path : program_->filePath;
    bool ok = writeAkaiProgram(program_, nullptr, target, mode) != 0;
    if (ok) dirty_ = false;
    return ok;
}

std::string SamplerEditor::FileName() const { return program_ ? program_->filePath : ""; }

void SamplerEditor::SetFileName(const char* path) {
    if (program_) program_->setFilePath(path);
}

std::string SamplerEditor::SetUniqueFilePath() {
    if (!program_) return "";
    program_->setUniqueTempName();
    return program_->filePath;
}

bool SamplerEditor::IsLocked() const { return program_ && program_->locked; }

bool SamplerEditor::ProgramOrSamplesDirty() const {
    // Sample flags are looked at only when the editor's own flag is clear and there is a program
    // with samples.
    if (dirty_ || !program_ || program_->sampleTable.empty()) return dirty_;
    for (int kg = 0; kg < program_->keyGroupCount; ++kg)
        for (int z = 0; z < 4; ++z) {
            genericSample* s = program_->zoneSample(kg, z);
            if (s && s->dirty) return true;
        }
    return false;
}
