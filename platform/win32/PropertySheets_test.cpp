/*
 * Tests property sheets and the trackbar on their pages by logging the messages that a page
 * procedure receives. The procedure is a plain callback, so it reaches the current test's log
 * through the global pointer that the fixture sets and clears. Each test installs a dialog user
 * where it needs one, runs a sheet, and compares the log. Order matters in these comparisons,
 * because the log shows when pages are made, told and destroyed relative to the user's turn.
 */
#include "platform/win32/PropertySheets.h"

#include <cstdio>
#include <cstring>

#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/win32/Loader.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the pages' procedure saw, one line per message of interest.
std::vector<std::string>* seen = nullptr;

// Messages it does not log are answered FALSE. For WM_INITDIALOG, lParam points to the page's copy
// of its description, so the tag and size logged there show that the copy arrived.
INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM, LPARAM lParam) {
  char line[96];
  if (message == WM_INITDIALOG) {
    const auto* copy = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
    std::snprintf(line, sizeof line, "init %d size %u", static_cast<int>(copy->lParam), copy->dwSize);
    SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE);
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    std::snprintf(line, sizeof line, "notify %d code %d from %s", static_cast<int>(header->idFrom),
                  static_cast<int>(header->code),
                  header->hwndFrom == win32::SheetOf(page) ? "sheet"
                  : header->hwndFrom == GetDlgItem(page, 50) ? "trackbar" : "?");
    // Asks for the position while the notification is being handled, so the line shows that the
    // trackbar had already moved when it told of the redraw.
    if (header->code == NM_CUSTOMDRAW)
      std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), " at %d",
                    static_cast<int>(SendDlgItemMessageA(page, 50, TBM_GETPOS, 0, 0)));
  } else if (message == WM_DESTROY) {
    std::snprintf(line, sizeof line, "destroy");
  } else {
    return FALSE;
  }
  seen->push_back(line);
  return TRUE;
}

// The dialog user is cleared in TearDown because the tests' lambdas capture locals and the
// fixture, which are gone afterwards.
class PropertySheetTest : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    module_ = LoadLibraryA(KIVO_TEST_MODULE);
    ASSERT_NE(module_, nullptr);
    seen = &seen_;
  }
  void TearDown() override {
    win32::SetDialogUser(nullptr);
    FreeLibrary(module_);
    seen = nullptr;
    KernelTest::TearDown();
  }
  // The description may be a local because page creation copies it. A smaller size leaves the last
  // fields out of that copy.
  HPROPSHEETPAGE Page(int tag, DWORD size = sizeof(PROPSHEETPAGEA)) {
    PROPSHEETPAGEA description = {};
    description.dwSize = size;
    description.hInstance = module_;
    description.pszTemplate = MAKEINTRESOURCEA(7);
    description.pfnDlgProc = PageProcedure;
    description.lParam = tag;
    return CreatePropertySheetPageA(&description);
  }
  // Hands the pages over: once the header has been accepted they are destroyed, and the caller
  // must not use them again. With a refused header they stay the caller's.
  static INT_PTR Run(std::vector<HPROPSHEETPAGE> pages, DWORD flags = 0) {
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = flags;
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();
    return PropertySheetA(&header);
  }
  HMODULE module_ = nullptr;
  std::vector<std::string> seen_;
};

TEST_F(PropertySheetTest, TheSheetMakesEveryPageHandsTheFirstToTheUserAndDestroysThem) {
  HWND first = nullptr;
  win32::SetDialogUser([&](HWND page) {
    first = page;
    EXPECT_EQ(GetParent(page), win32::SheetOf(page));
    seen_.push_back("user");
    EXPECT_TRUE(win32::PressApply(page));
  });
  EXPECT_EQ(Run({Page(1), Page(2, kShortestPageDescription)}), 1);
  // PSN_APPLY is an unsigned value that reads as -202 when cast to int, matching how the procedure
  // prints codes.
  const std::string apply = "notify 0 code " + std::to_string(static_cast<int>(PSN_APPLY)) + " from sheet";
  // Both pages are told of the apply although only the first was given to the user, and both
  // notices come before either page is destroyed.
  EXPECT_THAT(seen_, ElementsAre("init 1 size 48", "init 2 size 40", "user", apply, apply, "destroy", "destroy"));
  EXPECT_FALSE(IsWindow(first));
  // Not applied: 0. The pages are gone either way (the kernel's leak check).
  win32::SetDialogUser([](HWND) {});
  EXPECT_EQ(Run({Page(3)}), 0);
  // The old window belongs to no open sheet, so there is nothing to apply.
  EXPECT_FALSE(win32::PressApply(first));
}

TEST_F(PropertySheetTest, AHeaderThatNamesNoPagesFailsAndPagesOfAReadHeaderAreStillDestroyed) {
  EXPECT_EQ(CreatePropertySheetPageA(nullptr), nullptr);
  EXPECT_EQ(Page(0, kShortestPageDescription - 1), nullptr);
  EXPECT_EQ(PropertySheetA(nullptr), -1);
  PROPSHEETHEADERA shortHeader = {};
  // One byte short of the 40 that are required. The header is refused before its pages are looked
  // at, so the page survives and the test destroys it itself.
  shortHeader.dwSize = sizeof shortHeader - 1;
  HPROPSHEETPAGE page = Page(1);
  shortHeader.nPages = 1;
  shortHeader.phpage = &page;
  EXPECT_EQ(PropertySheetA(&shortHeader), -1);
  EXPECT_TRUE(DestroyPropertySheetPage(page));
  EXPECT_FALSE(DestroyPropertySheetPage(page));
  EXPECT_EQ(Run({}), -1);
  HPROPSHEETPAGE described = Page(1);
  EXPECT_EQ(Run({described}, PSH_PROPSHEETPAGE), -1) << "descriptions in place of pages are not served";
  EXPECT_TRUE(DestroyPropertySheetPage(described));
  // One live and one destroyed page: the call fails, yet it destroys the live one, so the test
  // does not.
  HPROPSHEETPAGE kept = Page(3), gone = Page(2);
  DestroyPropertySheetPage(gone);
  EXPECT_EQ(Run({kept, gone}), -1);
  EXPECT_THAT(seen_, IsEmpty()) << "no page is shown";
}

TEST_F(PropertySheetTest, TrackbarsKeepTheirPositionWithinTheRangeAndTellTheirRedraws) {
  win32::SetDialogUser([&](HWND page) {
    auto send = [&](UINT message, WPARAM redraw, LPARAM value) {
      return SendDlgItemMessageA(page, 50, message, redraw, value);
    };
    EXPECT_EQ(send(TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(send(TBM_GETRANGEMAX, 0, 0), 100);
    // Above the maximum of 100, so the position stops there. The later -5 stops at the new minimum
    // of 2 in the same way.
    send(TBM_SETPOS, FALSE, 150);
    EXPECT_EQ(send(TBM_GETPOS, 0, 0), 100);
    send(TBM_SETRANGE, FALSE, MAKELONG(2, 32));  // the position follows into the new range
    EXPECT_EQ(send(TBM_GETPOS, 0, 0), 32);
    send(TBM_SETPOS, FALSE, -5);
    EXPECT_EQ(send(TBM_GETPOS, 0, 0), 2);
    EXPECT_THAT(seen_, ElementsAre("init 1 size 48")) << "no redraw asked for";
    send(TBM_SETPOS, TRUE, 7);
    // 99 is cut to 32, the top of the range, and a redraw is told without a flag asking for it.
    EXPECT_EQ(win32::MoveTrackbar(page, 50, 99), TRUE);
    EXPECT_EQ(win32::MoveTrackbar(page, 40, 1), FALSE) << "no trackbar";
  });
  Run({Page(1)});
  const std::string draw = "notify 50 code -12 from trackbar at ";
  // Just two redraws are logged, at 7 and at 32, since the earlier messages passed FALSE for
  // redraw.
  EXPECT_THAT(seen_, ElementsAre("init 1 size 48", draw + "7", draw + "32", "destroy"));
}

}  // namespace
