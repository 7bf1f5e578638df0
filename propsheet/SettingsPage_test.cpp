// The settings page as the device manager shows it, against the bus driver
// played with scripted answers.
#include "propsheet/SettingsPage.h"

#include <functional>
#include <optional>
#include <string>

#include "driver/FakeBusDriver.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/DeviceIo.h"
#include "platform/win32/Registry.h"
#include "propsheet/KivoProp.h"

namespace {

using hvusb_test::Answer;
using hvusb_test::FakeBusDriver;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The kernel's name for the key that the page opens as HKEY_LOCAL_MACHINE plus kServiceKeyPath;
// the two spellings have to name the same key, or the tests would store values the page never
// sees.
const std::u16string kKey = u"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\HVUSB";

std::string Text(HWND page, int id) {
  char text[32];
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}
int Position(HWND page, int id) { return static_cast<int>(SendDlgItemMessageA(page, id, TBM_GETPOS, 0, 0)); }

// Reads a value behind the page's back, straight from the registry. An absent value gives nullopt,
// so a test can tell "not written" from a written 0. Type and length are checked on the way, so
// each comparison of a stored number also proves a four-byte REG_DWORD.
std::optional<ULONG> Stored(const char16_t* name) {
  ULONG type = 0;
  std::vector<UCHAR> bytes;
  if (!wdm::registry::GetValue(kKey, name, &type, &bytes)) return std::nullopt;
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(bytes.size(), 4u);
  ULONG value = 0;
  std::memcpy(&value, bytes.data(), std::min<size_t>(4, bytes.size()));
  return value;
}

// Forwards to the page and keeps what its initialisation answered.
INT_PTR initAnswer = -1;
// The answer to WM_INITDIALOG goes to the dialog code and is not visible from the sheet, so this
// procedure sits in between to catch it. Other messages pass through without touching the kept
// answer.
INT_PTR CALLBACK Spy(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = SettingsPageProcedure(page, message, wParam, lParam);
  if (message == WM_INITDIALOG) initAnswer = answer;
  return answer;
}

// Plays a caller that does not take the page, which leaves EnumPropPages to destroy it.
BOOL CALLBACK Refuse(HPROPSHEETPAGE, LPARAM) { return FALSE; }
// Plays a caller that takes the page. The parameter carries the address of the test's vector, and
// the pages gathered there go on to a property sheet.
BOOL CALLBACK Collect(HPROPSHEETPAGE page, LPARAM parameter) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(parameter)->push_back(page);
  return TRUE;
}

// Gives each test an attached library and a service key with no values of its own making. The bus
// driver is optional: bus_ stays null until a test calls StartBus, and an Apply before that finds
// no master device and only writes the values.
class SettingsPage : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // Done by hand in place of the loader; EnumPropPages and ShowSpied both use the instance
    // recorded here.
    DllMain(win32::ProgramModule(), DLL_PROCESS_ATTACH, nullptr);
    wdm::registry::CreateKey(kKey);
    // Neither TRUE nor FALSE, so an initialisation that never ran cannot pass for either answer.
    initAnswer = -1;
  }
  void TearDown() override {
    // The fake driver goes first, while what KernelTest set up is still in place.
    bus_.reset();
    KernelTest::TearDown();
  }

  // The device manager: the library's pages in a sheet that the user plays.
  INT_PTR Show(std::function<void(HWND)> user) {
    std::vector<HPROPSHEETPAGE> pages;
    EXPECT_TRUE(EnumPropPages(nullptr, Collect, reinterpret_cast<LPARAM>(&pages)));
    return Sheet(pages, std::move(user));
  }
  // The page made with the spy as its procedure.
  INT_PTR ShowSpied(std::function<void(HWND)> user) {
    PROPSHEETPAGEA description = {};
    description.dwSize = sizeof description;
    description.hInstance = KivoPropInstance();
    description.pszTemplate = MAKEINTRESOURCEA(kSettingsPageResource);
    description.pfnDlgProc = Spy;
    return Sheet({CreatePropertySheetPageA(&description)}, std::move(user));
  }
  // Shows the pages and lets the given function act as the user while the sheet is up. The result
  // is the sheet's own: 0 when the user only looked, 1 after an Apply, as the tests below expect.
  static INT_PTR Sheet(std::vector<HPROPSHEETPAGE> pages, std::function<void(HWND)> user) {
    // The expectations of most tests sit inside the user function. If the sheet never called it
    // they would be skipped without a word, so this flag turns that into a failure.
    bool shown = false;
    win32::SetDialogUser([&](HWND page) {
      shown = true;
      user(page);
    });
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.pszCaption = "Kivo Properties";
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();
    INT_PTR result = PropertySheetA(&header);
    // The installed function refers to locals of this call and must not outlive it.
    win32::SetDialogUser(nullptr);
    EXPECT_TRUE(shown);
    return result;
  }

  static void Store(const char16_t* name, std::vector<UCHAR> bytes, ULONG type = REG_DWORD) {
    wdm::registry::SetValue(kKey, name, type, bytes);
  }
  static void StoreDword(const char16_t* name, ULONG value) { wdm::registry::SetDword(kKey, name, value); }

  // Reload requests by device, in order.
  std::vector<std::string> Reloads() {
    // The table query is recorded among the same requests, so the list is filtered by control
    // code.
    std::vector<std::string> devices;
    for (const hvusb_test::Request& r : bus_->Requests())
      if (r.code == IOCTL_HVUSB_RELOAD_SETTINGS) devices.push_back(r.device);
    return devices;
  }
  // Replaces any earlier fake. Only the devices named here can be opened, whatever the instance
  // table lists.
  void StartBus(std::vector<std::u16string> devices) {
    bus_ = std::make_unique<FakeBusDriver>();
    for (const auto& d : devices) bus_->AddDevice(d);
  }

  std::unique_ptr<FakeBusDriver> bus_;
};

TEST_F(SettingsPage, TheOnePageIsHandedOnOrDestroyedWhenRefused) {
  // A refusal does not change the answer, which is TRUE either way; the leak check below is what
  // shows the page was destroyed.
  EXPECT_TRUE(EnumPropPages(nullptr, Refuse, 0));
  EXPECT_THAT(wdm::Leaks(), IsEmpty()) << "a refused page is destroyed";
  std::vector<HPROPSHEETPAGE> pages;
  EXPECT_TRUE(EnumPropPages(nullptr, Collect, reinterpret_cast<LPARAM>(&pages)));
  ASSERT_EQ(pages.size(), 1u);
  std::string title;
  // Nothing is applied, so the sheet answers 0. The title comes from the dialog template, which
  // proves that the page found its resource through the recorded instance.
  EXPECT_EQ(Sheet(pages,
                  [&](HWND page) {
                    char text[32];
                    GetWindowTextA(page, text, sizeof text);
                    title = text;
                  }),
            0);
  EXPECT_EQ(title, "Settings");
}

// One set of stored bytes and what the page should make of it. The latency is the product of the
// two shown numbers, not of the stored ones.
struct ReadCase {
  const char* what;
  std::vector<std::pair<const char16_t*, std::vector<UCHAR>>> stored;  // REG_DWORD unless 4 bytes of raw type
  int irps, urbs;
  bool compatibility;
  const char* latency;
};

TEST_F(SettingsPage, ShowsTheStoredValuesAsRead) {
  // The bytes are little-endian, so {0, 1, 0, 0} is 256 and is capped to 32, as 40 is; 32 x 32
  // gives "1024 ms". A HasToAcquireDevice of 2 counts as set, because only 0 checks the box. In
  // the last case 1 and 0 pass the reading unchanged, and the trackbars raise them to 2 and 1.
  const ReadCase cases[] = {
      {"nothing stored", {}, 2, 1, false, "2 ms"},
      {"in range", {{u"NumIRPs", {4, 0, 0, 0}}, {u"NumURBsPerIRP", {8, 0, 0, 0}}, {u"HasToAcquireDevice", {0, 0, 0, 0}}},
       4, 8, true, "32 ms"},
      {"above 32", {{u"NumIRPs", {40, 0, 0, 0}}, {u"NumURBsPerIRP", {0, 1, 0, 0}}, {u"HasToAcquireDevice", {2, 0, 0, 0}}},
       32, 32, false, "1024 ms"},
      {"not four bytes", {{u"NumIRPs", {5, 0}}, {u"NumURBsPerIRP", {6, 0, 0, 0, 0, 0, 0, 0}}, {u"HasToAcquireDevice", {0}}},
       2, 1, false, "2 ms"},
      {"below the ranges", {{u"NumIRPs", {1, 0, 0, 0}}, {u"NumURBsPerIRP", {0, 0, 0, 0}}}, 2, 1, false, "2 ms"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one key. Without this a value left by the case before would stand in for one
    // that the current case means to be absent.
    for (const char16_t* name : {u"NumIRPs", u"NumURBsPerIRP", u"HasToAcquireDevice"})
      wdm::registry::DeleteValue(kKey, name);
    // Values of another length are stored as REG_BINARY, so the case "not four bytes" differs from
    // the others in type as well as size.
    for (const auto& [name, bytes] : c.stored) Store(name, bytes, bytes.size() == 4 ? REG_DWORD : REG_BINARY);
    ShowSpied([&](HWND page) {
      EXPECT_EQ(initAnswer, TRUE);
      EXPECT_EQ(Position(page, kNumIRPsId), c.irps);
      EXPECT_EQ(Position(page, kNumURBsPerIRPId), c.urbs);
      EXPECT_EQ(SendDlgItemMessageA(page, kNumIRPsId, TBM_GETRANGEMIN, 0, 0), 2);
      EXPECT_EQ(SendDlgItemMessageA(page, kNumIRPsId, TBM_GETRANGEMAX, 0, 0), 32);
      EXPECT_EQ(SendDlgItemMessageA(page, kNumURBsPerIRPId, TBM_GETRANGEMIN, 0, 0), 1);
      EXPECT_EQ(SendDlgItemMessageA(page, kNumURBsPerIRPId, TBM_GETRANGEMAX, 0, 0), 32);
      EXPECT_EQ(Text(page, kNumIRPsTextId), std::to_string(c.irps));
      EXPECT_EQ(Text(page, kNumURBsPerIRPTextId), std::to_string(c.urbs));
      EXPECT_EQ(Text(page, kLatencyTextId), c.latency);  // the trackbars' repaint
      EXPECT_EQ(IsDlgButtonChecked(page, kCompatibilityId), c.compatibility ? BST_CHECKED : BST_UNCHECKED);
    });
  }
}

// Starts from 4 stored and 1 by default. Moving the second trackbar to 8 gives 4 x 8 = 32 ms;
// asking the first for 1 leaves it at 2, hence 2 x 8 = 16 ms.
TEST_F(SettingsPage, MovingATrackbarShowsItsPositionAndTheLatency) {
  StoreDword(u"NumIRPs", 4);
  Show([](HWND page) {
    EXPECT_EQ(win32::MoveTrackbar(page, kNumURBsPerIRPId, 8), TRUE);
    EXPECT_EQ(Text(page, kNumURBsPerIRPTextId), "8");
    EXPECT_EQ(Text(page, kNumIRPsTextId), "4");
    EXPECT_EQ(Text(page, kLatencyTextId), "32 ms");
    win32::MoveTrackbar(page, kNumIRPsId, 1);  // held within 2 to 32
    EXPECT_EQ(Text(page, kNumIRPsTextId), "2");
    EXPECT_EQ(Text(page, kLatencyTextId), "16 ms");
    // Another notification from a trackbar changes nothing.
    NMHDR other{GetDlgItem(page, kNumIRPsId), kNumIRPsId, static_cast<UINT>(-16)};
    // A marker text: had the page handled the notification as a repaint, it would have been
    // overwritten with "16 ms".
    SetDlgItemTextA(page, kLatencyTextId, "x");
    EXPECT_EQ(SendMessageA(page, WM_NOTIFY, kNumIRPsId, reinterpret_cast<LPARAM>(&other)), FALSE);
    EXPECT_EQ(Text(page, kLatencyTextId), "x");
  });
  EXPECT_EQ(Stored(u"NumURBsPerIRP"), std::nullopt) << "nothing written without Apply";
}

// The stored 10, 5 and 0 all differ from what the button sets, so each of the three has to change.
// They are checked once before Apply, still old, and again after the sheet has closed.
TEST_F(SettingsPage, SetDefaultsWritesNothingUntilApply) {
  StoreDword(u"NumIRPs", 10);
  StoreDword(u"NumURBsPerIRP", 5);
  StoreDword(u"HasToAcquireDevice", 0);
  EXPECT_EQ(Show([&](HWND page) {
              EXPECT_TRUE(win32::ClickButton(page, kSetDefaultsId));
              EXPECT_EQ(Position(page, kNumIRPsId), 2);
              EXPECT_EQ(Position(page, kNumURBsPerIRPId), 2);
              EXPECT_EQ(IsDlgButtonChecked(page, kCompatibilityId), BST_UNCHECKED);
              EXPECT_EQ(Stored(u"NumIRPs"), 10u);
              EXPECT_EQ(Stored(u"NumURBsPerIRP"), 5u);
              EXPECT_EQ(Stored(u"HasToAcquireDevice"), 0u);
              EXPECT_TRUE(win32::PressApply(page));
            }),
            1);
  EXPECT_EQ(Stored(u"NumIRPs"), 2u);
  EXPECT_EQ(Stored(u"NumURBsPerIRP"), 2u);
  EXPECT_EQ(Stored(u"HasToAcquireDevice"), 1u);
}

// The first sheet is applied untouched: 3 comes back as stored, and the two absent values are
// written as the 1 the page fell back to. The second sheet starts from those values, so one click
// takes the box from unchecked to checked, which is written as 0.
TEST_F(SettingsPage, ApplyWritesWhatThePageShows) {
  StoreDword(u"NumIRPs", 3);
  Show([](HWND page) { win32::PressApply(page); });
  EXPECT_EQ(Stored(u"NumIRPs"), 3u);
  EXPECT_EQ(Stored(u"NumURBsPerIRP"), 1u) << "an absent value is written as shown";
  EXPECT_EQ(Stored(u"HasToAcquireDevice"), 1u);
  Show([](HWND page) {
    win32::ClickButton(page, kCompatibilityId);
    win32::MoveTrackbar(page, kNumURBsPerIRPId, 32);
    win32::PressApply(page);
  });
  EXPECT_EQ(Stored(u"NumURBsPerIRP"), 32u);
  EXPECT_EQ(Stored(u"HasToAcquireDevice"), 0u);
}

TEST_F(SettingsPage, ApplySendsReloadsToStartedAndOpenedInstancesOnly) {
  StartBus({u"HVUSB-0", u"HVUSB-1", u"HVUSB-2", u"HVUSB-3", u"HVUSB-4", u"HVUSB-5", u"HVUSB-127"});
  // Entries 0:2 1:0 | 2:3 3:1 | 4:4 5:5 in bytes 0 to 2; 9:1 (no such device) in
  // byte 4 and 127:1 in byte 63, bits 3 to 5.
  std::vector<ULONG> table(16, 0);
  // Each byte holds two entries of three bits, the lower entry in the low bits. Byte 1 is 0x0B,
  // binary 001 011, so entry 2 is 3 and entry 3 is 1; byte 2 is 0x2C, binary 101 100, so entries 4
  // and 5 are 4 and 5.
  table[0] = 0x002C0B02;
  table[1] = 0x00000008;
  table[15] = 0x08000000;
  bus_->Script(IOCTL_HVUSB_GET_INSTANCE_TABLE, {Answer{STATUS_SUCCESS, table}});
  Show([](HWND page) { win32::PressApply(page); });
  // Only states 1 and 2 qualify, which leaves entries 0, 3, 9 and 127. Number 9 has no device and
  // drops out, and 127, the last entry, shows that the loop goes on after it and reaches the end
  // of the table.
  EXPECT_THAT(Reloads(), ElementsAre("HVUSB-0", "HVUSB-3", "HVUSB-127"));
  for (const hvusb_test::Request& r : bus_->Requests()) EXPECT_THAT(r.input, IsEmpty());
  std::vector<std::string> names;
  for (const win32::DeviceOpen& open : win32::DeviceOpens()) {
    names.push_back(open.name);
    EXPECT_EQ(open.access, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(open.share, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(open.disposition, OPEN_EXISTING);
    EXPECT_EQ(open.flags, FILE_FLAG_OVERLAPPED);
  }
  // The opens include the failed attempt on 9, but none for 1, 2, 4 and 5: their states rule them
  // out before any open, although their devices exist.
  EXPECT_THAT(names, ElementsAre("\\\\.\\hvusb-master", "\\\\.\\hvusb-0", "\\\\.\\hvusb-3", "\\\\.\\hvusb-9",
                                 "\\\\.\\hvusb-127"));
}

// Each case stops the reload at a different point: the master cannot be opened, the query fails,
// or the answer is one byte short of 64. The values are written before that, so they arrive in all
// three cases.
TEST_F(SettingsPage, WithoutAFullTableOnlyTheValuesAreWritten) {
  struct Case {
    const char* what;
    bool bus;
    std::optional<Answer> table;
  };
  // In the last case the bytes of 0x01 would list instance 0 with state 1, which qualifies for a
  // reload. Only the reported length of 63 keeps the request from being sent.
  const Case cases[] = {
      {"no master device", false, std::nullopt},
      {"table refused", true, Answer{STATUS_UNSUCCESSFUL, {}, 0}},
      {"63 bytes", true, Answer{STATUS_SUCCESS, std::vector<ULONG>(16, 0x01010101), 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed so that the 2 found afterwards was written by this case and not by the one before.
    wdm::registry::DeleteValue(kKey, u"NumIRPs");
    if (c.bus) StartBus({u"HVUSB-0"});
    if (c.table) bus_->Script(IOCTL_HVUSB_GET_INSTANCE_TABLE, {*c.table});
    Show([](HWND page) { win32::PressApply(page); });
    EXPECT_EQ(Stored(u"NumIRPs"), 2u);
    if (bus_) {
      EXPECT_THAT(Reloads(), IsEmpty());
    }
    // The master being the last device opened means that no instance was even tried.
    EXPECT_EQ(win32::DeviceOpens().back().name, "\\\\.\\hvusb-master");
    bus_.reset();
  }
}

// With the key refused the controls are never filled, so the texts are the template's. The "4 ms"
// tells the two apart: a successful initialisation with nothing stored would show "2 ms". Apply
// then writes nothing but still sends its requests, because they do not depend on the key.
TEST_F(SettingsPage, AKeyThatCannotBeOpenedShowsTheTemplateAndStillReloads) {
  StartBus({u"HVUSB-0"});  // instance 0 started
  win32::DenyKeyAccess(true);
  ShowSpied([](HWND page) {
    EXPECT_EQ(initAnswer, FALSE);
    EXPECT_EQ(Text(page, kNumIRPsTextId), "2");
    EXPECT_EQ(Text(page, kNumURBsPerIRPTextId), "1");
    EXPECT_EQ(Text(page, kLatencyTextId), "4 ms");
    EXPECT_EQ(IsDlgButtonChecked(page, kCompatibilityId), BST_UNCHECKED);
    win32::PressApply(page);
  });
  for (const char16_t* name : {u"NumIRPs", u"NumURBsPerIRP", u"HasToAcquireDevice"})
    EXPECT_EQ(Stored(name), std::nullopt) << "nothing can be written";
  EXPECT_THAT(Reloads(), ElementsAre("HVUSB-0"));
}

}  // namespace
