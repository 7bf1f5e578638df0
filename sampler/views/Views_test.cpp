/*
 * Checks how keys and key ranges are named and drawn, and how script calls fill list rows from a
 * program's keygroups and zones. The first tests call the drawing helpers directly on a keyboard
 * graphic. The fixture tests go through the editor's script calls, then read the resulting rows,
 * child graphics and colours back from the list module.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/services/ListModule.h"
#include "platform/base/services/ListViews.h"
#include "platform/base/objects/ScriptObject.h"
#include "sampler/views/KeyboardView.h"
#include "sampler/SamplerTestCalls.h"

using namespace sampler_test;

namespace {

// Octaves start at C and key 0 is C-2, so 59 / 12 = 4 gives octave 2 and 60 starts octave 3.
TEST(KeyboardView, NoteNames) {
    for (auto [key, name] : std::vector<std::pair<int, const char*>>{{59, "B2"}, {70, "A#3"}, {60, "C3"}, {61, "C#3"}, {0, "C-2"}})
        EXPECT_EQ(NoteName(key), name) << key;
}

std::unique_ptr<GOContainer> Keyboard(int32_t left, int32_t top) { return MakeKeyboardGraphic(left, top, 377, 20); }

TEST(KeyboardView, KeyRangesOnWhiteAndBlackEndKeys) {
    struct Case {
        // Expected lefts include the keyboard's own left of 10. White keys are 5 wide: C to B
        // covers seven, 35, while D to A covers five, 25.
        int32_t low, high, selLeft, selWidth, clipLeft, clipWidth;
    } cases[] = {
        {36, 47, 10 + 104, 35, 10 + 107, 30},  // one octave, C to B
        {37, 46, 10 + 109, 25, 10 + 107, 30},  // black ends: D to A inside
    };
    for (const Case& c : cases) {
        auto kb = Keyboard(10, 5);
        DrawKeyRange(*kb, c.low, c.high);
        const GOContainer* sel = kb->GetChild("KBSelector");
        const GOContainer* clip = kb->GetChild("KBBKSelClip");
        const GOContainer* back = kb->GetChild("KBBKSel");
        EXPECT_EQ(sel->rect.left, c.selLeft) << c.low;
        EXPECT_EQ(sel->rect.width, c.selWidth) << c.low;
        EXPECT_EQ(clip->rect.left, c.clipLeft) << c.low;
        EXPECT_EQ(clip->rect.width, c.clipWidth) << c.low;
        EXPECT_EQ(back->rect.width, 377);
        EXPECT_EQ(back->rect.height, 18);
        EXPECT_EQ(kb->redraws, 1);
    }
}

struct Views : ::testing::Test {
    EditorFixture f;
    HostListModule* module = new HostListModule;
    void SetUp() override {
        // Taken before the ASSERT below, because TearDown runs even when SetUp fails and its
        // DropHostRef needs a matching reference.
        module->AddHostRef();
        ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
        akaiProgram* p = f.editor->Program();
        // Adds a second keygroup at index 1. The two ranges, 36-47 and 48-60, do not overlap, so a
        // key selects at most one row.
        p->newKeyGroup(1, nullptr, 0);
        p->keyGroup(0)->set8(akaiKg::LowKey, 36);
        p->keyGroup(0)->set8(akaiKg::HighKey, 47);
        p->keyGroup(1)->set8(akaiKg::LowKey, 48);
        p->keyGroup(1)->set8(akaiKg::HighKey, 60);
    }
    void TearDown() override { module->DropHostRef(); }
    Arg Module() { return Arg::Object(module->Target()); }
};

TEST_F(Views, KeygroupsFilledAndSelectionColoured) {
    module->AddColumn(100, 5, 0, 127, 30);   // low key as a note name
    module->AddColumn(100, 1, 0, 127, 104);  // bar
    module->AddColumn(100, 1, 5, 5, 104);    // a bar without range
    module->AddColumn(0, 10, 0, 0, 0);       // a keyboard; number 0 names no keygroup: drawn nowhere
    f.IntCall("ListFillKeygroups", {Module()});
    ASSERT_EQ(module->GetList().ItemCount(), 2u);
    ListItem* row = module->GetList().Item(1);
    EXPECT_EQ(row->Element(0)->index, 1);
    EXPECT_EQ(row->Element(0)->GO()->text, "C2");
    // The low key 48 on a 0-127 range fills 4800 / 127, truncated to 37 of 100 pixels.
    EXPECT_EQ(row->Element(1)->GO()->Child(0)->rect.width, 100 * 48 / 127);
    // Minimum equals maximum here, so there is no span to divide by and the bar stays empty.
    EXPECT_EQ(row->Element(2)->GO()->Child(0)->rect.width, 0);
    EXPECT_EQ(module->GetList().ViewTree().size(), 8u);

    // Rows without the key take the first colour pair, rows holding it the second; the high key
    // counts as inside.
    f.IntCall("UpdateKeyboardSelection", {60, Arg::Double(1), Arg::Double(2), Arg::Double(3), Arg::Double(4), Module()});
    // Key 60 is the high key of keygroup 1 only.
    EXPECT_EQ(module->GetList().Item(0)->Element(3)->GO()->GetChild("KBSelector")->color, 1);
    EXPECT_EQ(module->GetList().Item(1)->Element(3)->GO()->GetChild("KBSelector")->color, 3);
    EXPECT_EQ(module->GetList().Item(1)->Element(3)->GO()->GetChild("KBBKSel")->color, 4);
}

TEST_F(Views, ZonesRefreshedInPlaceAndAKindOneBar) {
    module->AddColumn(200, 1, 0, 100, 104);
    f.IntCall("ListFillZones", {0, Module()});
    // A second fill must reuse the four rows, not append four more.
    f.IntCall("ListFillZones", {0, Module()});
    EXPECT_EQ(module->GetList().ItemCount(), 4u);
    EXPECT_EQ(module->GetList().Item(3)->Element(0)->index, 3);
    Reply range;
    // Valid keygroups are 0 and 1, so 2 is the first bad index; the error arrives in the reply's
    // details.
    Call(f.editor, "ListFillZones", {2, Module()}, range);
    EXPECT_EQ(range.Details(), std::vector<std::string>{"PepSamplerProgram::ListFillZones: Keygroup index out of range!"});
}

TEST_F(Views, DrawKeyGroupKBOnAGraphic) {
    auto kb = Keyboard(0, 0);
    f.IntCall("DrawKeyGroupKB", {0, Arg::Object(kb.get()), Module()});
    EXPECT_EQ(kb->GetChild("KBSelector")->rect.width, 35);
    // Index -1 draws nothing, so the redraw count stays at 1 from the first call.
    f.IntCall("DrawKeyGroupKB", {-1, Arg::Object(kb.get()), Module()});
    EXPECT_EQ(kb->redraws, 1);
}

}  // namespace
