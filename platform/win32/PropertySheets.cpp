/*
 * Makes property sheet pages from copied descriptions and runs a sheet over them from start to
 * finish in one call. PropertySheetA checks the pages, creates a frame and one dialog per page,
 * lists the sheet as open, and calls the dialog user with the first page. While that call runs,
 * PressApply and SheetOf find the sheet through the shared list, which is guarded by a lock.
 * Afterwards the sheet leaves the list before its windows and pages are destroyed.
 */
#include "platform/win32/PropertySheets.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/win32/DeviceIo.h"

// Fields can view the bytes as a full PROPSHEETPAGEA because creation makes the buffer at least
// that large.
struct PropertySheetPage {
  std::vector<BYTE> description;  // the copy handed to the page's dialog
  const PROPSHEETPAGEA& Fields() const { return *reinterpret_cast<const PROPSHEETPAGEA*>(description.data()); }
};

namespace {

// Lives on the stack of PropertySheetA, and the open list only borrows its address.
struct Sheet {
  HWND frame;
  std::vector<HWND> pages;
  bool applied;
};

struct Sheets {
  std::recursive_mutex lock;
  std::vector<Sheet*> open;
};

Sheets& State() {
  static Sheets* sheets = new Sheets;
  return *sheets;
}

// Looks the address up among the tracked objects without reading through it, so a page already
// destroyed can be asked about.
bool IsPage(HPROPSHEETPAGE page) { return page && wdm::detail::IsTracked(page); }

// The answer is used after the lock is released, so it holds only while the sheet's PropertySheetA
// call is still running.
Sheet* SheetWith(HWND page) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  for (Sheet* sheet : State().open)
    for (HWND p : sheet->pages)
      if (p == page) return sheet;
  return nullptr;
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* description) {
  if (!description || description->dwSize < kShortestPageDescription || (description->dwFlags & PSP_DLGINDIRECT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* page = new PropertySheetPage;
  // Room for the whole form, so a short description reads as zeroed header texts.
  page->description.assign(std::max<size_t>(description->dwSize, sizeof(PROPSHEETPAGEA)), 0);
  std::memcpy(page->description.data(), description, description->dwSize);
  wdm::detail::TrackObject(page, "property sheet page");
  return page;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!IsPage(page)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  wdm::detail::UntrackObject(page);
  delete page;
  return TRUE;
}

INT_PTR PropertySheetA(const PROPSHEETHEADERA* header) {
  if (!header || header->dwSize < sizeof(PROPSHEETHEADERA) || (header->dwFlags & PSH_PROPSHEETPAGE) ||
      header->nPages == 0 || !header->phpage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The handles are copied, and each is checked again before it is destroyed at the end, so a page
  // listed twice is destroyed once.
  std::vector<HPROPSHEETPAGE> pages(header->phpage, header->phpage + header->nPages);
  bool named = true;
  // Every page is checked before a window is made, so one bad handle means that none is shown.
  for (HPROPSHEETPAGE page : pages) named = named && IsPage(page);
  Sheet sheet{nullptr, {}, false};
  if (named) {
    sheet.frame = win32::NewWindow({0, 0, 400, 450}, header->pszCaption ? header->pszCaption : "");
    for (HPROPSHEETPAGE page : pages) {
      const PROPSHEETPAGEA& fields = page->Fields();
      // The template pointer carries a number and not an address: MAKEINTRESOURCEA(7) comes back
      // as 7.
      auto id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(fields.pszTemplate));
      HWND dialog = win32::detail::CreateDialogFromTemplate(fields.hInstance, id, sheet.frame, fields.pfnDlgProc,
                                                            reinterpret_cast<LPARAM>(page->description.data()));
      if (dialog) sheet.pages.push_back(dialog);
    }
    {
      std::lock_guard<std::recursive_mutex> guard(State().lock);
      // The sheet is listed only once its dialogs exist, so SheetOf finds nothing during
      // WM_INITDIALOG.
      State().open.push_back(&sheet);
    }
    std::function<void(HWND)> user = win32::detail::DialogUser();
    // The lock is not held here, as the user may take any time and may call back into PressApply
    // or SheetOf.
    if (user && !sheet.pages.empty()) user(sheet.pages.front());
    {
      std::lock_guard<std::recursive_mutex> guard(State().lock);
      // Must happen before this function returns, or the list would keep the address of a dead
      // local.
      State().open.erase(std::find(State().open.begin(), State().open.end(), &sheet));
    }
    for (HWND dialog : sheet.pages) win32::detail::DestroyDialog(dialog);
    DestroyWindow(sheet.frame);
  }
  // The sheet owns the pages handed to it, shown or not.
  for (HPROPSHEETPAGE page : pages)
    if (IsPage(page)) DestroyPropertySheetPage(page);
  if (!named) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return sheet.applied ? 1 : 0;
}

BOOL win32::PressApply(HWND page) {
  Sheet* sheet = SheetWith(page);
  if (!sheet) return FALSE;
  // Set before the pages are told, and their answers are not looked at, so the sheet counts as
  // applied whatever they reply.
  sheet->applied = true;
  for (HWND dialog : sheet->pages) {
    NMHDR header{sheet->frame, 0, PSN_APPLY};
    SendMessageA(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
  return TRUE;
}

HWND win32::SheetOf(HWND page) {
  Sheet* sheet = SheetWith(page);
  return sheet ? sheet->frame : nullptr;
}
