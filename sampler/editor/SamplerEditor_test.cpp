/*
 * Runs editors against the akai library and checks how the channel, the header byte and the mask
 * move together, and how programs are taken, copied, written, locked and released. Two editors
 * come to share a program when one names it with SetFileName and the other finds it under that
 * name. A test that looks at a program after its editor lets go raises refCount first and gives
 * that reference back with deleteAkaiProgram.
 */
#include "sampler/editor/SamplerEditor.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/akai/akaiProgram.h"
#include "platform/riff/OutsideTool.h"
#include "sampler/editor/EditorInstanceList.h"
#include "sampler/editor/SamplerSettings.h"

namespace {

// A program file whose header carries the given MIDI channel byte.
std::string ProgramFile(const std::string& name, uint8_t channelByte) {
    // The byte is written straight into the header, past SetMidiChannel, so values such as 40 that
    // it would ignore can reach the file. The reference from newAkaiProgram is given back once the
    // file is written.
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    p->hdr.setText(akaiHdr::Name, akaiHdr::NameWidth, name.c_str());
    p->hdr.set8(akaiHdr::MidiChannel, channelByte);
    std::string path = outside_tool::Dir() + "/" + name + ".akp";
    EXPECT_EQ(writeAkaiProgram(p, nullptr, path.c_str(), 51), 1);
    deleteAkaiProgram(p);
    return path;
}

class Editor : public SamplerEditor {};

TEST(MidiChannel, MaskFollowsEveryEditorOfTheProgram) {
    auto a = std::make_unique<Editor>();
    ASSERT_TRUE(a->CreateProgram(nullptr, true));
    a->SetFileName("/IF/mask.akp");
    auto b = std::make_unique<Editor>();
    ASSERT_TRUE(b->FindProgram("/IF/mask.akp", nullptr));
    ASSERT_EQ(a->Program(), b->Program());
    akaiProgram* p = a->Program();
    a->SetMidiChannel(0);
    b->SetMidiChannel(2);
    // Channel 0 gives bit 1 and channel 2 gives bit 4, so the shared mask is 5.
    EXPECT_EQ(p->channelMask, 5u);
    b->SetMidiChannel(-7);
    EXPECT_EQ(b->GetMidiChannel(), -1);
    EXPECT_EQ(p->channelMask, 0xFFFFFFFFu);
    EXPECT_EQ(p->hdr.u8(akaiHdr::MidiChannel), 255);
    // Destroying b removes its Omni from the mask, which falls back to the bit of a's channel 0.
    b.reset();
    EXPECT_EQ(p->channelMask, 1u);
    // A value above 31 keeps the channel but still rewrites header and mask.
    p->channelMask = 0;
    p->hdr.set8(akaiHdr::MidiChannel, 9);
    // Mask and header were both spoiled by hand just above, so the 0 and 1 checked next can only
    // come from this call.
    EXPECT_EQ(a->SetMidiChannel(32), 0);
    EXPECT_EQ(p->hdr.u8(akaiHdr::MidiChannel), 0);
    EXPECT_EQ(p->channelMask, 1u);
}

TEST(MidiChannel, TextForms) {
    Editor e;
    ASSERT_TRUE(e.CreateProgram(nullptr, true));
    // The channel is set to before first, so a text that is not accepted shows as no change. "33"
    // gives 32, which is out of range, so channel 4 stays and the text becomes "5"; "-3" gives -4,
    // so channel 2 stays and reads "3".
    struct Case {
        const char* in;
        int32_t before;
        int32_t channel;
        const char* out;
    } cases[] = {
        {"16", 0, 15, "16"}, {"33", 4, 4, "5"},     {"0", 4, 4, "5"},       {"omni", 4, -1, "Omni"},
        {"Off", 4, -1, "Omni"}, {"zero", 4, -1, "Omni"}, {"x", 4, 4, "5"},  {"1", -1, 0, "1"},
        {"32abc", 0, 31, "32"}, {"-3", 2, 2, "3"},
    };
    for (const Case& c : cases) {
        e.SetMidiChannel(c.before);
        std::string text = c.in;
        e.SetMidiChannelText(text);
        EXPECT_EQ(e.GetMidiChannel(), c.channel) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
        // The cast turns -1 into 255, the byte that stands for Omni in the header.
        EXPECT_EQ(e.Program()->hdr.u8(akaiHdr::MidiChannel), static_cast<uint8_t>(c.channel)) << c.in;
    }
    e.SetMidiChannel(6);
    std::string empty;
    // Empty text returns at once, so it is not rewritten to "7" as other unparsable text would be.
    e.SetMidiChannelText(empty);
    EXPECT_EQ(e.GetMidiChannel(), 6);
    EXPECT_EQ(empty, "");
    e.SetMidiChannel(-1);
    EXPECT_EQ(e.GetMidiChannelText(), "Omni");
}

TEST(ProgramLifecycle, ReadTakesTheChannelFromTheHeaderOrFromTheCaller) {
    // Without a given channel the header decides: 2 sets bit 4, and 40 is kept as the channel but
    // sets no bit. A given channel is stored as it is and leaves the header byte at 5, even when
    // the two differ.
    struct Case {
        const char* what;
        uint8_t headerByte;
        bool giveChannel;
        int32_t given;
        int32_t channel;
        uint32_t mask;
        uint8_t headerAfter;
    } cases[] = {
        {"header 255 is Omni", 255, false, 0, -1, 0xFFFFFFFFu, 255},
        {"header 40 stays 40", 40, false, 0, 40, 0, 40},
        {"header 2", 2, false, 0, 2, 4, 2},
        {"given -1", 5, true, -1, -1, 0xFFFFFFFFu, 5},
        {"given 40 adds nothing", 5, true, 40, 40, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = ProgramFile("chan" + std::to_string(c.headerByte), c.headerByte);
        Editor e;
        // A null channel pointer, not a special value, asks for the header's channel, since -1 is
        // itself a valid choice.
        ASSERT_TRUE(e.ReadProgram(path.c_str(), 1, c.giveChannel ? &c.given : nullptr));
        EXPECT_EQ(e.GetMidiChannel(), c.channel);
        EXPECT_EQ(e.Program()->channelMask, c.mask);
        EXPECT_EQ(e.Program()->hdr.u8(akaiHdr::MidiChannel), c.headerAfter);
    }
}

TEST(ProgramLifecycle, AFailedReadLeavesNoProgram) {
    Editor e;
    ASSERT_TRUE(e.CreateProgram(nullptr, true));
    EXPECT_FALSE(e.ReadProgram((outside_tool::Dir() + "/none.akp").c_str(), 1, nullptr));
    EXPECT_FALSE(e.IsValid());
    // With no program there is no header to read, so the channel falls to 0.
    EXPECT_EQ(e.GetMidiChannel(), 0);
    int32_t mc = 7;
    EXPECT_FALSE(e.FindProgram("no such program", &mc));
    // A given channel is stored even though no program was found.
    EXPECT_EQ(e.GetMidiChannel(), 7);
    EXPECT_FALSE(e.WriteProgram("", 51));
    EXPECT_FALSE(e.IsLocked());
}

TEST(ProgramLifecycle, CreateCopiesAnotherEditorOrItsOwnProgram) {
    Editor source;
    ASSERT_TRUE(source.CreateProgram(nullptr, true));
    // The name, a second key group and channel 3 differ from a default program, so they show that
    // a copy really took place.
    source.Program()->hdr.setText(akaiHdr::Name, akaiHdr::NameWidth, "ORIGINAL");
    source.Program()->newKeyGroup(1, nullptr, 0);
    source.SetMidiChannel(3);

    Editor copy;
    ASSERT_TRUE(copy.CreateProgram(&source, true));
    EXPECT_NE(copy.Program(), source.Program());
    EXPECT_EQ(copy.Program()->keyGroupCount, 2);
    EXPECT_EQ(copy.GetMidiChannel(), 3);

    // Its own program as the source: the copy is made before the old one goes.
    akaiProgram* before = source.Program();
    ASSERT_TRUE(source.CreateProgram(&source, false));
    // CreateProgram holds the old program until the new one exists, so the two addresses cannot be
    // equal. The old pointer is only compared here, as the program behind it may be gone.
    EXPECT_NE(source.Program(), before);
    EXPECT_EQ(source.Program()->keyGroupCount, 2);
    char name[13];
    source.Program()->hdr.getText(akaiHdr::Name, akaiHdr::NameWidth, name);
    EXPECT_STREQ(name, "ORIGINAL");
    EXPECT_EQ(source.GetMidiChannel(), 3);

    // A source without a program gives a default program.
    Editor empty;
    Editor fresh;
    // The source editor exists but holds no program, so CreateProgram takes the setDefault path,
    // as for a null source.
    ASSERT_TRUE(fresh.CreateProgram(&empty, true));
    fresh.Program()->hdr.getText(akaiHdr::Name, akaiHdr::NameWidth, name);
    EXPECT_STREQ(name, "NEW PROGRAM");
    EXPECT_EQ(fresh.Program()->keyGroupCount, 1);
}

TEST(ProgramLifecycle, WriteFileNameAndDirty) {
    Editor e;
    ASSERT_TRUE(e.CreateProgram(nullptr, true));
    std::string path = outside_tool::Dir() + "/own.akp";
    e.SetFileName(path.c_str());
    EXPECT_EQ(e.FileName(), path);
    e.SetDirty(true);
    // A refused write must leave the dirty flag set, or unsaved changes would look saved.
    EXPECT_FALSE(e.WriteProgram("", 3));  // a mode the library refuses
    EXPECT_TRUE(e.IsDirty());
    // The empty path falls back to the program's own file path; the reader below proves that the
    // file landed there.
    ASSERT_TRUE(e.WriteProgram("", 51));
    EXPECT_FALSE(e.IsDirty());
    Editor reader;
    EXPECT_TRUE(reader.ReadProgram(path.c_str(), 1, nullptr));

    // A changed zone sample counts as dirty and keeps doing so.
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    s->dirty = 1;
    e.Program()->setSample(s, 0, 2);
    EXPECT_TRUE(e.ProgramOrSamplesDirty());
    // This clears only the editor's flag. The sample in zone 2 of key group 0 keeps its own, so
    // the answer stays true.
    e.SetDirty(false);
    EXPECT_TRUE(e.ProgramOrSamplesDirty());

    std::string unique = e.SetUniqueFilePath();
    EXPECT_EQ(unique, e.FileName());
    EXPECT_NE(unique, path);
    // A path of 1000 characters is cut to kPathSize - 1.
    e.SetFileName(std::string(1000, 'p').c_str());
    EXPECT_EQ(e.FileName().size(), akaiProgram::kPathSize - 1);
}

TEST(ProgramLifecycle, LockAllLocksWhatEditorsTakeAndUnlocksOnRelease) {
    // The setting is global to the process, so it is switched off again further down, before the
    // unlocked case and any later test.
    SetLockAllSetting(true);
    {
        Editor e;
        ASSERT_TRUE(e.CreateProgram(nullptr, true));
        EXPECT_TRUE(e.IsLocked());
        akaiProgram* p = e.Program();
        ++p->refCount;  // keep it to look at after the release
        // Creating again releases the first program, which must unlock it even though the extra
        // reference keeps it alive.
        ASSERT_TRUE(e.CreateProgram(nullptr, true));
        EXPECT_FALSE(p->locked);
        deleteAkaiProgram(p);

        // Editors that share a program: one letting it go leaves it locked
        // for the other.
        e.SetFileName("/IF/shared-lock.akp");
        auto other = std::make_unique<Editor>();
        // Finding the program locks it a second time, so the unlock in other's release must leave
        // e's lock standing.
        ASSERT_TRUE(other->FindProgram("/IF/shared-lock.akp", nullptr));
        ASSERT_EQ(other->Program(), e.Program());
        p = e.Program();
        ++p->refCount;
        other.reset();
        EXPECT_TRUE(e.IsLocked());
        // Now the last editor lets the shared program go, and the lock must end.
        ASSERT_TRUE(e.CreateProgram(nullptr, true));
        EXPECT_FALSE(p->locked);
        deleteAkaiProgram(p);
    }
    SetLockAllSetting(false);
    Editor plain;
    ASSERT_TRUE(plain.CreateProgram(nullptr, true));
    EXPECT_FALSE(plain.IsLocked());
}

TEST(EditorList, EditorsStandInConstructionOrder) {
    // Counting from the present size keeps the test independent of editors that are already
    // listed.
    size_t before = TheEditorInstanceList().Editors().size();
    auto first = std::make_unique<Editor>();
    auto second = std::make_unique<Editor>();
    ASSERT_EQ(TheEditorInstanceList().Editors().size(), before + 2);
    EXPECT_EQ(TheEditorInstanceList().Editors()[before], first.get());
    EXPECT_EQ(TheEditorInstanceList().Editors()[before + 1], second.get());
    first.reset();
    ASSERT_EQ(TheEditorInstanceList().Editors().size(), before + 1);
    // Removing the first editor closes the gap, so the second moves down to its index.
    EXPECT_EQ(TheEditorInstanceList().Editors()[before], second.get());
}

}  // namespace
