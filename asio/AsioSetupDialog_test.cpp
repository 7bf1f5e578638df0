/*
 * Checks the registry helpers first on their own and then through the setup dialog. The helper
 * tests plant raw bytes with StoreSetting, call the read or write function, and compare the answer
 * and the bytes left behind. The dialog tests script a user who notes what the dialog shows and
 * then clicks a list of buttons; they judge the run by the dialog's end value, the recorded
 * display and the stored bytes.
 */
#include "asio/AsioSetupDialog.h"

#include "asio/AsioRegistry.h"
#include "asio/AsioTestFixture.h"
#include "platform/win32/Registry.h"

namespace asio_test {
namespace {

using RegistryValueTest = AsioTest;

// Each row is stored raw, then read as 4 bytes with default 3. Apart from the rows expecting the
// default, the stored numbers differ from 3, so a wrong fallback shows.
TEST_F(RegistryValueTest, ReadsStoredBytesZeroExtendedElseTheDefault) {
  struct Case {
    const char* what;
    std::vector<UCHAR> stored;  // empty: absent
    ULONG type;
    DWORD value;
    int answer;
  } const cases[] = {
      {"absent", {}, REG_BINARY, 3, kRegistryDefaultUsed},
      {"four bytes", {2, 0, 0, 0}, REG_BINARY, 2, kRegistryValueFound},
      {"one byte", {4}, REG_BINARY, 4, kRegistryValueFound},
      {"double word", {1, 0, 0, 0}, REG_DWORD, 1, kRegistryValueFound},
      {"text", {'4', 0}, REG_SZ, 3, kRegistryDefaultUsed},
  };
  for (const Case& c : cases) {
    // Deleting first keeps the rows independent of each other and makes the absent row really
    // absent.
    wdm::registry::DeleteValue(u"\\Registry\\Machine\\SOFTWARE\\ASIO\\ASIO Kivo", u"Buffersize");
    if (!c.stored.empty()) StoreSetting("Buffersize", c.stored, c.type);
    // A non-zero pattern proves that all four bytes are written: a one-byte copy would leave
    // 0xAAAAAA04 instead of 4.
    DWORD value = 0xAAAAAAAA;
    EXPECT_EQ(ReadRegistryValue("Buffersize", 3, &value, 4, REG_BINARY), c.answer) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
  }
  EXPECT_TRUE(win32::MessageBoxes().empty());
}

TEST_F(RegistryValueTest, WritesWidenShortBinaryValues) {
  UCHAR one = 4;
  EXPECT_EQ(WriteRegistryValue("Buffersize", &one, 1, REG_BINARY), kRegistryWritten);
  std::vector<UCHAR> stored;
  ASSERT_TRUE(StoredSetting("Buffersize", &stored));
  EXPECT_EQ(stored, (std::vector<UCHAR>{4, 0, 0, 0}));
  DWORD four = 0x01020304;
  EXPECT_EQ(WriteRegistryValue("Channels", &four, 4, REG_BINARY), kRegistryWritten);
  ASSERT_TRUE(StoredSetting("Channels", &stored));
  // Four bytes are stored as they lie in memory, lowest first, without widening.
  EXPECT_EQ(stored, (std::vector<UCHAR>{4, 3, 2, 1}));
}

TEST_F(RegistryValueTest, AKeyThatCannotBeOpenedSaysSoAndUsesTheDefault) {
  // A valid value is in place before access is denied, so the default 0 can come only from the
  // failed open, not from a missing value.
  StoreSetting("Channels", {2, 0, 0, 0});
  win32::DenyKeyAccess(true);
  DWORD value = 9;
  EXPECT_EQ(ReadRegistryValue("Channels", 0, &value, 4, REG_BINARY), kRegistryDefaultUsed);
  EXPECT_EQ(value, 0u);
  DWORD one = 1;
  EXPECT_EQ(WriteRegistryValue("Channels", &one, 4, REG_BINARY), kRegistryNotWritten);
  win32::DenyKeyAccess(false);
  std::vector<UCHAR> stored;
  // The earlier 2 is still there, which shows that the refused write changed nothing.
  ASSERT_TRUE(StoredSetting("Channels", &stored));
  EXPECT_EQ(stored, (std::vector<UCHAR>{2, 0, 0, 0}));
  std::vector<win32::MessageBoxRecord> boxes = win32::MessageBoxes();
  // One box comes from the read and one from the write, since each tries to open the key itself.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "OpenKey () FAILED");
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].type, MB_OK);
}

// The dialog as a person would use it: what it showed, then the clicks.
class SetupDialogTest : public AsioTest {
 protected:
  struct Shown {
    std::vector<int> checked;
    RECT place{};
    std::string title;
  };
  // The callback runs while DialogBoxParamA is still in progress, after the dialog has loaded its
  // settings, and so records the initial display before any click. The click list has to end with
  // IDOK or IDCANCEL, as those are the commands on which the procedure ends the dialog. The
  // returned number is its end value.
  INT_PTR Run(std::vector<int> clicks) {
    win32::SetDialogUser([this, clicks](HWND dialog) {
      for (int id : {1001, 1002, 1003, 1004, 1005, 1010, 1011, 1012})
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) shown_.checked.push_back(id);
      GetWindowRect(dialog, &shown_.place);
      char title[64];
      GetWindowTextA(dialog, title, sizeof title);
      shown_.title = title;
      // The simulated check box carries the disabled style, so a click on it must be refused.
      EXPECT_FALSE(win32::ClickButton(dialog, kSimulatedId)) << "disabled";
      for (int id : clicks) EXPECT_TRUE(win32::ClickButton(dialog, id)) << id;
    });
    // The program carries the library's resources in these tests.
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kSetupDialogResource), nullptr, AsioSetupDialog, 0);
  }
  Shown shown_;
};

TEST_F(SetupDialogTest, WithNoKeyShowsTheDefaultsAndOkWithoutAChangeWritesNothing) {
  EXPECT_EQ(Run({IDOK}), 0);
  // The defaults 3 and 0 appear as 1001 + 3 and 1010 + 0.
  EXPECT_EQ(shown_.checked, (std::vector<int>{1004, 1010}));
  EXPECT_EQ(shown_.title, "Kivo - ASIO - Setup");
  // 205 x 94 dialog units are 307 x 152 pixels, centred on the 800 x 600 desktop.
  EXPECT_EQ(shown_.place.left, 246);
  // Half of 600 - 152; the left edge is half of 493, truncated to 246.
  EXPECT_EQ(shown_.place.top, 224);
  EXPECT_EQ(shown_.place.right - shown_.place.left, 307);
  std::vector<UCHAR> stored;
  EXPECT_FALSE(StoredSetting("Buffersize", &stored));
  EXPECT_FALSE(StoredSetting("Channels", &stored));
}

TEST_F(SetupDialogTest, OkWritesOnlyTheValueThatChanged) {
  StoreSetting("Channels", {2, 0, 0, 0});
  // The later of two size clicks wins: 1005 - 1001 = 4 is stored, not the 1 of button 1002.
  EXPECT_EQ(Run({1002, 1005, IDOK}), 1);
  EXPECT_EQ(shown_.checked, (std::vector<int>{1004, 1012}));
  std::vector<UCHAR> stored;
  ASSERT_TRUE(StoredSetting("Buffersize", &stored));
  EXPECT_EQ(stored, (std::vector<UCHAR>{4, 0, 0, 0}));
  ASSERT_TRUE(StoredSetting("Channels", &stored));
  EXPECT_EQ(stored, (std::vector<UCHAR>{2, 0, 0, 0}));
}

TEST_F(SetupDialogTest, ChannelsChangedAndCancelAndAStoredSizeWithoutButton) {
  EXPECT_EQ(Run({1011, IDOK}), 1);
  std::vector<UCHAR> stored;
  ASSERT_TRUE(StoredSetting("Channels", &stored));
  EXPECT_EQ(stored, (std::vector<UCHAR>{1, 0, 0, 0}));
  // The size was loaded as the default and not changed, so OK does not create it.
  EXPECT_FALSE(StoredSetting("Buffersize", &stored));

  StoreSetting("Buffersize", {0, 0, 0, 0});
  // Run appends to the checked list, so a second run in one test needs a cleared record.
  shown_ = {};
  EXPECT_EQ(Run({1003, 1012, IDCANCEL}), 0);
  // The stored size 0 maps to id 1001, which has no button; 1011 is the channel value 1 stored by
  // the first run.
  EXPECT_EQ(shown_.checked, (std::vector<int>{1011})) << "64 frames has no button";
  ASSERT_TRUE(StoredSetting("Buffersize", &stored));
  EXPECT_EQ(stored, (std::vector<UCHAR>{0, 0, 0, 0})) << "cancel writes nothing";
}

}  // namespace
}  // namespace asio_test
