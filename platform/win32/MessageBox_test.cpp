/*
 * Checks that scripted answers are used up in order before the type decides, and that a kernel
 * reset drops both log and script.
 */
#include "platform/win32/MessageBox.h"

#include "platform/wdm/kernel/KernelTestFixture.h"

namespace {

using MessageBoxTest = wdm::KernelTest;

TEST_F(MessageBoxTest, ScriptedAnswersFirstThenTheClosedBoxAnswer) {
  win32::ScriptMessageBoxAnswers({IDRETRY, IDOK});
  EXPECT_EQ(MessageBoxA(nullptr, "one", "T", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBoxA(nullptr, "two", "T", MB_OK), IDOK);
  struct {
    UINT type;
    int closed;
  } const cases[] = {{MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL},
                     {MB_YESNO, IDNO}};
  for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "x", "T", c.type), c.closed) << c.type;
  std::vector<win32::MessageBoxRecord> shown = win32::MessageBoxes();
  // Two scripted boxes and four from the table of cases.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].text, "one");
  EXPECT_EQ(shown[0].caption, "T");
  EXPECT_EQ(shown[0].type, MB_RETRYCANCEL);
  // Index 2 is the first of those cases; its type is logged whole, icon bits included.
  EXPECT_EQ(shown[2].type, MB_OK | MB_ICONERROR);
}

TEST_F(MessageBoxTest, AKernelResetForgetsBoxesAndAnswers) {
  // The second answer is still waiting at the reset; if it survived, the last box would answer
  // IDRETRY.
  win32::ScriptMessageBoxAnswers({IDOK, IDRETRY});
  MessageBoxA(nullptr, "one", "T", MB_OK);
  wdm::ResetKernel();
  EXPECT_TRUE(win32::MessageBoxes().empty());
  EXPECT_EQ(MessageBoxA(nullptr, "two", "T", MB_RETRYCANCEL), IDCANCEL);
}

}  // namespace
