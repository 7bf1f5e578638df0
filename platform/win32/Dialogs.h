#pragma once
// Windows and modal dialogs. A dialog is made from a template of its module's
// resources and run by its dialog procedure; every control keeps its state
// (check, text, enabled) and its place. No one sits at this machine, so a
// modal dialog, once initialised, is handed to the dialog user that a test
// sets, which plays the person at the screen with the messages a click sends.
#include <functional>
#include <string>

#include "platform/win32/Resources.h"
#include "platform/win32/Win32Types.h"

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_USER = 0x0400;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Trackbars: a range (0 to 100 when made) and a position kept within it.
// Told to redraw (wParam TRUE), a trackbar repaints at once and tells its
// dialog with NM_CUSTOMDRAW, as every repaint does.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;    // wParam: redraw; lParam: the position
constexpr UINT TBM_SETRANGE = WM_USER + 6;  // wParam: redraw; lParam: MAKELONG(minimum, maximum)

// What a control tells its dialog through WM_NOTIFY (wParam: the control's id).
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
static_assert(sizeof(NMHDR) == 12, "notification header");

struct HDC__;
using HDC = HDC__*;
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
constexpr DWORD CDDS_PREPAINT = 1;
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  UINT_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
static_assert(sizeof(NMCUSTOMDRAW) == 48, "custom-draw notification");

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;

using DLGPROC = INT_PTR(CALLBACK*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }
constexpr LPARAM MAKELONG(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// Runs the dialog of template `name` (MAKEINTRESOURCEA(id)) of `module` modally;
// answers the value given to EndDialog, or -1 when there is no such template.
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM parameter);
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int checked);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
int GetWindowTextA(HWND window, LPSTR text, int size);

// Places are screen pixels; a dialog unit of the 8-point dialog font is 6/4
// pixel across and 13/8 pixel down.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
// The screen: 800 x 600 pixels.
HWND GetDesktopWindow();
BOOL DestroyWindow(HWND window);

namespace win32 {

// Plays the user of every modal dialog from now on (none: nobody; the dialog
// is then closed as with its close box, which sends Cancel).
void SetDialogUser(std::function<void(HWND dialog)> user);

// The user's click on a control: what the control does to itself, then its
// notification to the dialog procedure. A disabled control ignores it.
BOOL ClickButton(HWND dialog, int id);

// The user drags a trackbar to `position` (kept within its range); its
// redraw then tells the dialog with NM_CUSTOMDRAW. Answers the dialog
// procedure's answer (FALSE when there is no such trackbar).
LRESULT MoveTrackbar(HWND dialog, int id, int position);

// A plain top-level window with that place, standing for a host's window.
HWND NewWindow(const RECT& place, const char* title = "");

namespace detail {
// The dialog of template `id` of `module` as a window below `parent`,
// initialised with `parameter`; none when there is no such template.
HWND CreateDialogFromTemplate(HINSTANCE module, WORD id, HWND parent, DLGPROC procedure, LPARAM parameter);
// Tells the dialog of its destruction, then destroys it and its controls.
void DestroyDialog(HWND dialog);
// Who plays the user now (none: nobody).
std::function<void(HWND)> DialogUser();
}  // namespace detail

}  // namespace win32
