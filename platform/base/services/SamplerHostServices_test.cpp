// The host services the sampler editor relies on: pads, file names, the busy
// cursor, handed-on failures and the recording list and graphic objects.
#include <gtest/gtest.h>

#include "platform/base/pads/DataPads.h"
#include "platform/base/services/FileString.h"
#include "platform/base/services/ListViews.h"
#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/PepHandleException.h"
#include "platform/base/services/ScreenCursor.h"
#include "platform/base/objects/ScriptObject.h"

namespace {

// Each row gives a path and its expected directory, name and extension. The directory keeps its
// trailing separator, slash or backslash, and the extension loses its dot. Dots in directories do
// not count, so "/a.b/c" has no extension; the last dot of the file name splits, so "two.dots.s"
// gives "two.dots" and "s"; a leading dot stays in the name, as in ".hidden".
TEST(FileString, SplitsDirectoryNameAndExtension) {
  struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/IF/S/piano.wav", "/IF/S/", "piano", "wav"}, {"c:\\k\\bass.AIF", "c:\\k\\", "bass", "AIF"},
      {"noext", "", "noext", ""},                    {"/a.b/c", "/a.b/", "c", ""},
      {"two.dots.s", "", "two.dots", "s"},           {"/x/.hidden", "/x/", ".hidden", ""},
      {"", "", "", ""},
  };
  for (auto& c : cases) {
    FileString f(c.path);
    EXPECT_EQ(f.Directory(), c.dir) << c.path;
    EXPECT_EQ(f.Name(), c.name) << c.path;
    EXPECT_EQ(f.Extension(), c.ext) << c.path;
  }
  // A null path behaves like an empty one.
  EXPECT_EQ(FileString(nullptr).Path(), "");
}

// The lookup key is owner plus name: the same name under b, or another name under a, finds
// nothing.
TEST(DataPads, PadsAreFoundByOwnerAndName) {
  PepScriptObject a, b;
  ValuePad progress;
  PepAttachPad(&a, "progressUpdate", &progress);
  EXPECT_EQ(PepFindPad(&a, "progressUpdate"), &progress);
  EXPECT_EQ(PepFindPad(&b, "progressUpdate"), nullptr);
  EXPECT_EQ(PepFindPad(&a, "pitchDataFinished"), nullptr);
  ROCParam v(7);
  progress.SetValue(&v);
  // One PassOn brings the sent count to 1, while the value set before it stays readable.
  progress.PassOn();
  EXPECT_EQ(progress.Value().Int(), 7);
  EXPECT_EQ(progress.Sent(), 1u);
  // The pad is a local registered by address, so it is detached while it is still alive.
  PepDetachPads(&a);
  EXPECT_EQ(PepFindPad(&a, "progressUpdate"), nullptr);

  RODPad pad;
  EXPECT_TRUE(pad.isRODPad());
  EXPECT_STREQ(pad.GetTypeName(), "RODPad");
  const char bytes[5] = {1, 2, 3, 4, 5};
  // The size is passed explicitly because the bytes have no terminator.
  pad.Data().SetData(ROC_STRING, bytes, 5);
  EXPECT_EQ(pad.Data().GetSize(), 5u);
  pad.Data().SetSize(0);
  EXPECT_EQ(pad.Data().GetSize(), 0u);
}

TEST(ScreenCursor, CountsNestedUses) {
  // The shown count never falls and other tests may have raised it, so the check is relative to
  // this starting value.
  int shown = ScreenCursor::Shown();
  {
    ScreenCursor outer;
    ScreenCursor inner;
    EXPECT_EQ(ScreenCursor::Active(), 2);
  }
  EXPECT_EQ(ScreenCursor::Active(), 0);
  EXPECT_EQ(ScreenCursor::Shown(), shown + 2);
}

// A result that already holds an exception keeps its kind. A bare failure code, here -5 with the
// plain value 3 in result, gets a general PepException instead. Both cases return the code
// unchanged.
TEST(PepHandleException, HandsOnTheFailureOfACall) {
  ROCParam* result = nullptr;
  int code = PepArgValueException(&result, "L", "X", 1);
  EXPECT_EQ(PepHandleException(code, &result), code);
  EXPECT_STREQ(result->ExceptionKind(), "PepArgValueException");
  deleteROCParam(result);
  result = newROCParam(3);
  EXPECT_EQ(PepHandleException(-5, &result), -5);
  EXPECT_STREQ(result->ExceptionKind(), "PepException");
  deleteROCParam(result);
}

TEST(ListViews, GraphicsCopyTheirTreesAndAreFoundByName) {
  GOContainer kb("KBBack");
  GOContainer* sel = kb.AddChild(std::make_unique<GOContainer>("KBSelector"));
  sel->solidColor = true;
  sel->color = 0xFF;
  // The clip graphic sits one level down, under "Frame", so finding it from kb proves that the
  // search descends.
  kb.AddChild(std::make_unique<GOContainer>("Frame"))->AddChild(std::make_unique<GOContainer>("KBBKSelClip"));
  kb.rect = {10, 20, 200, 30};
  kb.originX = 5;
  // Left 10 plus origin 5 gives 15.
  EXPECT_EQ(kb.AbsoluteRect().left, 15);
  EXPECT_EQ(kb.GetChild("KBSelector"), sel);
  ASSERT_NE(kb.GetChild("KBBKSelClip"), nullptr);
  EXPECT_EQ(kb.GetChild("None"), nullptr);

  List list;
  list.GetListView()->columns.push_back({{100, 4, 0, 127}, 30});
  ListItem* row = list.AddTail();
  ListElement* cell = row->CreateGO(0, kb);
  ASSERT_NE(cell->GO(), nullptr);
  EXPECT_NE(cell->GO()->GetChild("KBSelector"), sel);  // a copy of the template
  EXPECT_EQ(cell->GO()->GetChild("KBSelector")->color, 0xFF);
  cell->SetData(newROCParam(1));
  // The second call releases the first parameter, and the element's destructor releases this one.
  cell->SetData(newROCParam(2));
  EXPECT_EQ(cell->Data()->Int(), 2);
  list.AddListElementToViewTree(cell, 0);
  EXPECT_EQ(list.ViewTree().size(), 1u);
  EXPECT_EQ(list.Item(0)->ElementCount(), 1u);
  // The list has one row, so index 1 is past the end and yields null rather than failing.
  EXPECT_EQ(list.Item(1), nullptr);
}

}  // namespace
