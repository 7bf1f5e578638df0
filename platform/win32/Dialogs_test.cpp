/*
 * Runs a modal dialog from the resources of a test module and checks what its procedure and its
 * controls did. The fixture loads the module, and Run passes a Seen as the dialog's parameter,
 * which TestProcedure keeps at WM_INITDIALOG so that later commands are noted in it. A dialog user
 * has to be set before Run, because the modal call comes back only when the dialog is over. The
 * record is read after that.
 */
#include "platform/win32/Dialogs.h"

#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/win32/Loader.h"
#include "platform/win32/MessageBox.h"

namespace {

// What the test dialog's procedure saw.
struct Seen {
  std::vector<int> commands;
  // False makes the procedure ignore Cancel, so nothing ends the dialog.
  bool endOnCancel = true;
  UINT manualAtOk = 0;
  std::string editAtOk;
};
// Pointed at the current run's record by WM_INITDIALOG; every WM_COMMAND dereferences it
// unchecked, so initialisation has to come first.
Seen* seen = nullptr;

INT_PTR CALLBACK TestProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    seen = reinterpret_cast<Seen*>(lParam);
    CheckRadioButton(dialog, 10, 11, 11);
    SetDlgItemTextA(dialog, 40, "start");
    // SWP_NOSIZE makes the two zero sizes ignored: the dialog moves to (100, 50) and keeps its
    // template's size.
    SetWindowPos(dialog, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  seen->commands.push_back(id);
  // This button leaves its check to the procedure, which flips it: one click on the unchecked
  // button leaves it checked.
  if (id == 20) CheckDlgButton(dialog, 20, IsDlgButtonChecked(dialog, 20) ? BST_UNCHECKED : BST_CHECKED);
  if (id == IDOK) {
    // The controls are read before EndDialog, while the dialog still exists.
    seen->manualAtOk = IsDlgButtonChecked(dialog, 20);
    // Room for seven characters and the ending 0, so "typed text" arrives as "typed t".
    char text[8];
    GetDlgItemTextA(dialog, 40, text, sizeof text);
    seen->editAtOk = text;
    EndDialog(dialog, 5);
  }
  if (id == IDCANCEL && seen->endOnCancel) EndDialog(dialog, 0);
  return FALSE;
}

class DialogTest : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    module_ = LoadLibraryA(KIVO_TEST_MODULE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(module_);
    KernelTest::TearDown();
  }
  INT_PTR Run(Seen* state) {
    return DialogBoxParamA(module_, MAKEINTRESOURCEA(7), owner_, TestProcedure, reinterpret_cast<LPARAM>(state));
  }
  HMODULE module_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(DialogTest, TheUserPlaysTheInitialisedDialogWithClicks) {
  owner_ = win32::NewWindow({0, 0, 640, 480}, "host");
  Seen state;
  win32::SetDialogUser([&](HWND dialog) {
    EXPECT_EQ(GetParent(dialog), owner_);
    char title[32];
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Test dialog");
    RECT place;
    ASSERT_TRUE(GetWindowRect(dialog, &place));
    EXPECT_EQ(place.left, 100);
    EXPECT_EQ(place.top, 50);
    // 200 * 6 / 4 = 300 pixels across and 80 * 13 / 8 = 130 pixels down.
    EXPECT_EQ(place.right - place.left, 300) << "200 dialog units across";
    EXPECT_EQ(place.bottom - place.top, 130) << "80 dialog units down";
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_CHECKED) << "checked by the procedure";
    EXPECT_TRUE(win32::ClickButton(dialog, 10));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED) << "an automatic radio button checks itself";
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_UNCHECKED) << "and clears its group";
    EXPECT_TRUE(win32::ClickButton(dialog, 20));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_CHECKED) << "a plain radio button is checked by the procedure";
    EXPECT_FALSE(win32::ClickButton(dialog, 30)) << "disabled";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 30)));
    EXPECT_EQ(SendDlgItemMessageA(dialog, 30, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(SendDlgItemMessageA(dialog, 40, WM_GETTEXTLENGTH, 0, 0), 5);
    SendDlgItemMessageA(dialog, 40, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed text"));
    // Control 1 is IDOK, so this click ends the dialog with 5. The disabled control 30 sent no
    // command and is absent from the list below.
    SendDlgItemMessageA(dialog, 1, BM_CLICK, 0, 0);
  });
  EXPECT_EQ(Run(&state), 5);
  EXPECT_EQ(state.commands, (std::vector<int>{10, 20, IDOK}));
  EXPECT_EQ(state.manualAtOk, BST_CHECKED);
  EXPECT_EQ(state.editAtOk, "typed t") << "cut to the caller's buffer, ended with 0";
  EXPECT_TRUE(DestroyWindow(owner_));
}

TEST_F(DialogTest, NobodyAtTheScreenClosesTheDialogWithCancel) {
  Seen state;
  EXPECT_EQ(Run(&state), 0);
  EXPECT_EQ(state.commands, (std::vector<int>{IDCANCEL}));
  Seen stubborn;
  stubborn.endOnCancel = false;
  EXPECT_EQ(Run(&stubborn), -1) << "a dialog that will not close fails instead of hanging";
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(8), nullptr, TestProcedure, 0), -1) << "no such resource";
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(7), nullptr, TestProcedure, 0), -1)
      << "the program has no resources";
  RECT screen;
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &screen));
  EXPECT_EQ(screen.right, 800);
  EXPECT_EQ(screen.bottom, 600);
}

}  // namespace
