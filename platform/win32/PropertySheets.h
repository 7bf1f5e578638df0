#pragma once
// Property sheets over the dialog manager: a page is made from a page
// description (its module, dialog template and procedure) and shown in a
// sheet. The sheet plays the device manager's properties window: it makes
// every page's dialog, hands the first page to the dialog user (see
// win32::SetDialogUser), and destroys the pages when the user is done.
#include "platform/win32/Dialogs.h"

constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_APPLY = PSN_FIRST - 2;

constexpr DWORD PSP_DLGINDIRECT = 0x0001;  // a template in memory: not served here
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;  // descriptions in place of made pages: not served here

struct PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCSTR pszTemplate;  // MAKEINTRESOURCEA(id)
  LPCSTR pszIcon;
  LPCSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPVOID pfnCallback;
  UINT* pcRefParent;
  LPCSTR pszHeaderTitle;
  LPCSTR pszHeaderSubTitle;
};
static_assert(sizeof(PROPSHEETPAGEA) == 48, "page description");
// The shortest description a page is made from (without the two header texts).
constexpr DWORD kShortestPageDescription = 40;

struct PropertySheetPage;
using HPROPSHEETPAGE = PropertySheetPage*;
using LPFNADDPROPSHEETPAGE = BOOL(CALLBACK*)(HPROPSHEETPAGE page, LPARAM parameter);

struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  LPCSTR pszIcon;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
  HPROPSHEETPAGE* phpage;
  LPVOID pfnCallback;
};
static_assert(sizeof(PROPSHEETHEADERA) == 40, "sheet header");

// A page from a copy of the description (dwSize bytes, at least 40); its
// dialog gets that copy with WM_INITDIALOG. None for a short description.
HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* description);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Shows the pages and destroys them: answers 1 when the user applied the
// sheet, 0 when not, -1 for a header that cannot be read (too short, no
// pages, descriptions in place of pages: nothing is destroyed) or that names
// a page that does not exist (the pages that do are destroyed).
INT_PTR PropertySheetA(const PROPSHEETHEADERA* header);

namespace win32 {
// The user presses the sheet's Apply button: every page of the sheet that
// holds `page` is told PSN_APPLY (from the sheet, id 0). FALSE when `page`
// is no page of a sheet.
BOOL PressApply(HWND page);
// The sheet's frame window around a page (none for no page).
HWND SheetOf(HWND page);
}  // namespace win32
