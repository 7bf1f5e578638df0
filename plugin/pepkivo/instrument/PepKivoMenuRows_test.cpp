// The rows through which scripts reach the menus: a performance's display
// and its stored form, a module's menu page file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/objects/RODModule.h"

#include "plugin/menu/MenuObjectTypes.h"
#include "plugin/model/performance/ModelObjectTypes.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

namespace {

class MenuRows : public ModelScriptFixture {
 protected:
  void SetUp() override {
    ModelScriptFixture::SetUp();
    // The table takes the model and the menu types together, since these tests create and load
    // objects of both kinds.
    ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, KIVO_MENU_OBJECT_TYPES});
    Put("IF/");
  }
  static ROCParam* Str(const char* text) { return newROCParam(text); }
  CPerformance performance;
};

// Asking without an argument or with false only looks and must leave the performance without a
// display. True creates one owned by the performance, and a second true returns that same display.
// An integer is not taken for a boolean.
TEST_F(MenuRows, DisplayIsMadeOnlyWhenAskedFor) {
  EXPECT_EQ(Call(&performance, "Display")->Object(), nullptr);
  EXPECT_EQ(Call(&performance, "Display", {newROCParam(false)})->Object(), nullptr);
  EXPECT_EQ(performance.Display, nullptr);
  RIOObject* made = Call(&performance, "Display", {newROCParam(true)})->Object();
  auto* display = dynamic_cast<CMenuDisplay*>(performance.Display);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(made, display);
  EXPECT_EQ(display->OwnerModule, &performance);
  EXPECT_EQ(Call(&performance, "Display", {newROCParam(true)})->Object(), display);
  EXPECT_EQ(Call(&performance, "Display", {newROCParam(3L)})->Type(), ROC_EXCEPTION);
}

TEST_F(MenuRows, LoadDisplayReadsATypedDisplay) {
  // Type 7; no chunks; one handler (ID 1, command 1); page id 4.
  PutWords("IF/d.KDS", {7, 0, 1, 0x40000001, 1, 1, 4});
  PutWords("IF/other.KDS", {8, 0, 0, 0});
  EXPECT_EQ(Call(&performance, "LoadDisplay", {Str("d.KDS")})->Object(), nullptr);  // no display yet
  Call(&performance, "Display", {newROCParam(true)});
  auto* display = static_cast<CMenuDisplay*>(performance.Display);
  // A marker: it must survive the file of another type, and a real load must replace it.
  display->PageId = 2;
  // A missing file gives null even though a display exists, while a file of another type still
  // answers the display.
  EXPECT_EQ(Call(&performance, "LoadDisplay", {Str("/IF/missing.KDS")})->Object(), nullptr);
  EXPECT_EQ(Call(&performance, "LoadDisplay", {Str("other.KDS")})->Object(), display);
  EXPECT_EQ(display->HandlerCount(), 0);
  EXPECT_EQ(display->PageId, 2);  // another type reads nothing
  EXPECT_EQ(Call(&performance, "LoadDisplay", {Str("d.KDS")})->Object(), display);
  EXPECT_EQ(display->HandlerCount(), 1);
  // Loading resets the page to -1; neither the marker 2 nor the page id 4 from the file is shown.
  EXPECT_EQ(display->PageId, -1);
  EXPECT_EQ(display->CharacterMode, 1u);  // attached
  EXPECT_EQ(Call(&performance, "LoadDisplay")->Type(), ROC_EXCEPTION);
}

TEST_F(MenuRows, ModulesSaveAndLoadTheirPageFile) {
  CModule* module = new CModule();
  module->Info.Key.uuid[0] = 0xABCD;
  performance.AppendModule(module);
  EXPECT_TRUE(Call(module, "SavePages", {Str("/IF/m.KMP")})->Bool());
  ASSERT_NE(CMenuPageCollection::Of(module), nullptr);  // made when missing
  EXPECT_EQ(ReadWords("IF/m.KMP"), (Words{0x00504D4B, 0x01000000, 0x01000001, 0, 0xABCD, 0, 0, 0, 0, 0, 0, 1}));
  // The path leads into a folder that does not exist, so the save reports false and no exception.
  EXPECT_FALSE(Call(module, "SavePages", {Str("/IF/NoFolder/m.KMP")})->Bool());

  // A file with one page of id 6 and no lines.
  Words file{0x00504D4B, 0x01000000, 0x01000001, 0, 0xABCD, 0, 0, 0, 0, 0};
  file << Words{0, 0, 0, 1, 10, 6, 3};
  PutWords("IF/n.KMP", file);
  CModule* other = new CModule();
  // The same key as in the file prepared above, whose words follow the layout that SavePages has
  // just written.
  other->Info.Key.uuid[0] = 0xABCD;
  performance.AppendModule(other);
  // LoadPages gives no value, so the outcome has to be read from the module's page collection.
  EXPECT_EQ(Call(other, "LoadPages", {Str("n.KMP")})->Type(), ROC_NONE);
  CMenuPageCollection* pages = CMenuPageCollection::Of(other);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(pages->PageAt(0)->PageId(), 6);
  EXPECT_EQ(Call(other, "LoadPages", {newROCParam(1L)})->Type(), ROC_EXCEPTION);
}

// Guards against a display that keeps pointing at a deleted module. The display is moved to a page
// of the module with context ID 5, which makes that module its owner. Cutting the module count to
// 0 deletes the module, so the display has to fall back to the performance and to page -1 before
// anything draws again.
TEST_F(MenuRows, AModuleThatModuleCountDropsLeavesTheDisplay) {
  Call(&performance, "Display", {newROCParam(true)});
  auto* display = static_cast<CMenuDisplay*>(performance.Display);
  Call(&performance, "ModuleCount", {newROCParam(1L)});
  CModule* module = performance.ModuleAt(0);
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->Owner, nullptr);  // new places get modules without owner
  module->SetContextID(5);
  Call(module, "AddPage");
  display->GoToPage(0, 5, 0);
  ASSERT_EQ(display->OwnerModule, module);
  Call(&performance, "ModuleCount", {newROCParam(0L)});
  EXPECT_EQ(display->OwnerModule, &performance);
  EXPECT_EQ(display->PageId, -1);
  display->Redraw();  // reads no freed module (sanitizer tree)
}

// On Linux /dev/full can be opened, but writes to it fail for lack of space. A writer that buffers
// may learn of this only when it flushes or closes, so a save that checks just the opening would
// wrongly answer true.
TEST_F(MenuRows, SavesWhoseWritesFailAnswerFalse) {
  // A file whose every write fails: the page file, a typed object and a DSP
  // mapping written there are reported, never taken for whole.
  ASSERT_EQ(symlink("/dev/full", Local("IF/full.bin").c_str()), 0);
  CModule* module = new CModule();
  performance.AppendModule(module);
  EXPECT_FALSE(Call(module, "SavePages", {Str("/IF/full.bin")})->Bool());
  EXPECT_FALSE(Call(module, "Save", {Str(Local("IF/full.bin").c_str())})->Bool());
  HostAlgorithm project;
  EXPECT_FALSE(
      Call(&performance, "CreateDSPMapping", {new ROCParam(&project, nullptr), Str("/IF/full.bin")})->Bool());
  // The same module saves well to an ordinary file, so the false answers above come from the
  // target and not from the module.
  EXPECT_TRUE(Call(module, "SavePages", {Str("/IF/m.KMP")})->Bool());
}

}  // namespace
