/*
 * Plays Win32 dialogs in memory without drawing anything. A template becomes a dialog record that
 * owns its control records, and a record's address serves as its window handle, checked against a
 * set of live windows at each lookup. Messages to a dialog go to its procedure, those to a control
 * are handled here, and clicks and trackbar repaints come back to the procedure as WM_COMMAND and
 * WM_NOTIFY. A modal dialog runs no message loop: a function set beforehand acts as the person
 * using it, and the dialog is destroyed when that function returns.
 */
#include "platform/win32/Dialogs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/win32/DeviceIo.h"
#include "platform/win32/MessageBox.h"

namespace {

// One record type serves dialogs, controls and plain windows. A procedure marks a dialog, and much
// of the code below tells them apart by that alone. A window owns its controls but not its parent.
struct Window {
  Window* parent = nullptr;
  RECT place{};
  std::string text;
  bool enabled = true;
  // Controls.
  int id = 0;
  win32::ControlKind kind = win32::ControlKind::Static;
  DWORD style = 0;
  UINT check = BST_UNCHECKED;
  int rangeMin = 0, rangeMax = 100, position = 0;  // trackbars
  // Dialogs.
  DLGPROC procedure = nullptr;
  std::vector<Window*> controls;
  bool ended = false;
  INT_PTR result = 0;
};

struct Windows {
  std::recursive_mutex lock;
  // Holds each window from Make until Destroy; the desktop is not in it.
  std::set<Window*> live;
  // Stands in for the person at a modal dialog; may be empty.
  std::function<void(HWND)> user;
};

Windows& State() {
  static Windows* windows = [] {
    auto* made = new Windows;
    // A reset forgets the user function but leaves live windows alone, so a dialog that was not
    // destroyed stays tracked.
    wdm::detail::OnReset([] {
      std::lock_guard<std::recursive_mutex> guard(State().lock);
      State().user = nullptr;
    });
    return made;
  }();
  return *windows;
}

// A static window that is never in the live set, so the lookup has to know it separately and the
// functions that destroy or move windows refuse it.
Window* Desktop() {
  static Window desktop = [] {
    Window w;
    w.place = {0, 0, 800, 600};
    return w;
  }();
  return &desktop;
}

Window* From(HWND handle) {
  auto* window = reinterpret_cast<Window*>(handle);
  if (window == Desktop()) return window;
  // The address is looked up before anything is read through it, so null, destroyed and made-up
  // handles all give null.
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  return State().live.count(window) ? window : nullptr;
}

HWND HandleOf(Window* window) { return reinterpret_cast<HWND>(window); }

Window* Make(Window* parent, const std::string& what) {
  auto* window = new Window;
  window->parent = parent;
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().live.insert(window);
  wdm::detail::TrackObject(window, what);
  return window;
}

void Destroy(Window* window) {
  // Controls go first, while the list that names them still exists.
  for (Window* control : window->controls) Destroy(control);
  {
    std::lock_guard<std::recursive_mutex> guard(State().lock);
    State().live.erase(window);
  }
  wdm::detail::UntrackObject(window);
  delete window;
}

Window* Control(HWND dialog, int id) {
  Window* d = From(dialog);
  if (!d) return nullptr;
  // If several controls share an id, the first in template order is found.
  for (Window* control : d->controls)
    if (control->id == id) return control;
  return nullptr;
}

bool IsButton(win32::ControlKind kind) {
  using K = win32::ControlKind;
  return kind == K::PushButton || kind == K::DefaultPushButton || kind == K::RadioButton ||
         kind == K::AutoRadioButton || kind == K::CheckBox || kind == K::AutoCheckBox;
}

// Dialog units of the 8-point dialog font: 4 units are 6 pixels across, 8 units 13 pixels down.
LONG Across(int units) { return static_cast<LONG>(units * 6 / 4); }
// The division drops the fraction: 10 units down are 130 / 8 = 16 pixels.
LONG Down(int units) { return static_cast<LONG>(units * 13 / 8); }

// The controls of the group that `control` belongs to.
std::vector<Window*> GroupOf(Window* control) {
  // The control must have a parent that lists it. A group runs from the nearest control marked as
  // a start, at or before this one, up to the next mark: with marks on controls 1 and 4, control 2
  // belongs to 1, 2 and 3.
  const std::vector<Window*>& all = control->parent->controls;
  size_t at = std::find(all.begin(), all.end(), control) - all.begin();
  size_t first = at;
  while (first > 0 && !(all[first]->style & win32::kStartsGroup)) --first;
  // The search for the end begins after the control itself, whose own mark would otherwise close
  // the group at once.
  size_t end = at + 1;
  while (end < all.size() && !(all[end]->style & win32::kStartsGroup)) ++end;
  return std::vector<Window*>(all.begin() + first, all.begin() + end);
}

// The id travels in the low word and the notification code in the high word. Without a control the
// last parameter is 0.
LRESULT Notify(Window* dialog, int id, WORD code, Window* control) {
  if (!dialog->procedure) return 0;
  return dialog->procedure(HandleOf(dialog), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                           reinterpret_cast<LPARAM>(HandleOf(control)));
}

LRESULT Click(Window* control) {
  using K = win32::ControlKind;
  // Disabled controls and those that are not buttons swallow the click: no state changes and the
  // dialog hears nothing.
  if (!control->enabled || !IsButton(control->kind)) return 0;
  // Automatic buttons change state before the dialog is told, so its procedure already reads the
  // new state. The other kinds are left for the procedure to set.
  if (control->kind == K::AutoCheckBox) control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (control->kind == K::AutoRadioButton) {
    // Clears the clicked button too, which is then set below. Plain radio buttons in the group
    // keep their state.
    for (Window* other : GroupOf(control))
      if (other->kind == K::AutoRadioButton) other->check = BST_UNCHECKED;
    control->check = BST_CHECKED;
  }
  if (control->parent) Notify(control->parent, control->id, BN_CLICKED, control);
  return 0;
}

LRESULT TextMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // The size counts the closing zero: "Cancel" into 4 bytes copies 3 characters, stores "Can"
      // and answers 3.
      size_t n = std::min<size_t>(window->text.size(), wParam - 1);
      std::memcpy(out, window->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    default: return 0;
  }
}

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A trackbar's repaint tells its dialog through NM_CUSTOMDRAW.
LRESULT Redrawn(Window* bar) {
  Window* parent = bar->parent;
  if (!parent || !parent->procedure) return FALSE;
  // The record lives only for this call, so the procedure must not keep its address.
  NMCUSTOMDRAW draw{};
  draw.hdr = {HandleOf(bar), static_cast<UINT_PTR>(bar->id), NM_CUSTOMDRAW};
  draw.dwDrawStage = CDDS_PREPAINT;
  draw.rc = bar->place;
  return parent->procedure(HandleOf(parent), WM_NOTIFY, static_cast<WPARAM>(bar->id), reinterpret_cast<LPARAM>(&draw));
}

// As the system's trackbar: the position always lies within the range.
LRESULT TrackbarMessage(Window* bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TBM_GETPOS: return bar->position;
    case TBM_GETRANGEMIN: return bar->rangeMin;
    case TBM_GETRANGEMAX: return bar->rangeMax;
    case TBM_SETPOS: bar->position = Clamp(static_cast<int>(lParam), bar->rangeMin, bar->rangeMax); break;
    case TBM_SETRANGE:
      // Both ends come packed in one parameter, and the cast to short keeps negative ones:
      // 0x000AFFF6 gives -10 to 10.
      bar->rangeMin = static_cast<short>(LOWORD(static_cast<UINT_PTR>(lParam)));
      bar->rangeMax = static_cast<short>(HIWORD(static_cast<UINT_PTR>(lParam)));
      // The old position may lie outside the new range: 50 becomes 10 when the range shrinks to 0
      // to 10.
      bar->position = Clamp(bar->position, bar->rangeMin, bar->rangeMax);
      break;
    default: return 0;
  }
  // Only the messages that set something get here, and for them wParam asks for the repaint.
  if (wParam) Redrawn(bar);
  return 0;
}

}  // namespace

HWND win32::detail::CreateDialogFromTemplate(HINSTANCE module, WORD id, HWND parent, DLGPROC procedure,
                                             LPARAM parameter) {
  const win32::DialogTemplate* layout = win32::FindDialogResource(module, id);
  if (!layout || !procedure) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // A parent handle that is not live gives a dialog without a parent, not a failure.
  Window* dialog = Make(From(parent), std::string("dialog ") + layout->title);
  dialog->text = layout->title;
  dialog->procedure = procedure;
  dialog->place = {0, 0, Across(layout->cx), Down(layout->cy)};
  for (int i = 0; i < layout->controlCount; ++i) {
    const win32::DialogControl& c = layout->controls[i];
    Window* control = Make(dialog, std::string("control of ") + layout->title);
    control->id = c.id;
    control->kind = c.kind;
    control->style = c.style;
    control->text = c.text ? c.text : "";
    control->enabled = !(c.style & win32::kDisabled);
    // The far edges are converted from the sum, not by adding converted sizes, so neighbours meet:
    // from 1 with width 1 the right edge is 3 pixels, where separate rounding would give 2. Places
    // are relative to the dialog.
    control->place = {Across(c.x), Down(c.y), Across(c.x + c.cx), Down(c.y + c.cy)};
    dialog->controls.push_back(control);
  }
  HWND handle = HandleOf(dialog);
  // Sent once all controls exist, so the procedure can fill them in. Its answer is ignored, and
  // the handle is returned even if it has already ended the dialog.
  procedure(handle, WM_INITDIALOG, 0, parameter);
  return handle;
}

void win32::detail::DestroyDialog(HWND handle) {
  Window* dialog = From(handle);
  if (!dialog || dialog == Desktop()) return;
  // The procedure is told while the controls still exist and can be read a last time.
  if (dialog->procedure) dialog->procedure(handle, WM_DESTROY, 0, 0);
  Destroy(dialog);
}

std::function<void(HWND)> win32::detail::DialogUser() {
  // Returns a copy, so the lock is not held while the user function runs.
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  return State().user;
}

INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM parameter) {
  // The name is taken as a number, and only its low 16 bits are used as the resource id.
  auto id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
  HWND handle = win32::detail::CreateDialogFromTemplate(module, id, owner, procedure, parameter);
  if (!handle) return -1;
  Window* dialog = From(handle);
  std::function<void(HWND)> user = win32::detail::DialogUser();
  // The user is skipped when the procedure ended the dialog during its initialisation.
  if (!dialog->ended && user) user(handle);
  // The user went away: the close box sends Cancel.
  if (!dialog->ended) Notify(dialog, IDCANCEL, BN_CLICKED, nullptr);
  // A procedure that does not end the dialog even on Cancel gives -1, the same answer as a dialog
  // that could not be made.
  INT_PTR result = dialog->ended ? dialog->result : -1;
  win32::detail::DestroyDialog(handle);
  return result;
}

BOOL EndDialog(HWND handle, INT_PTR result) {
  Window* dialog = From(handle);
  if (!dialog || !dialog->procedure) return FALSE;
  // Only marks the dialog. It stays alive until DialogBoxParamA destroys it, so the procedure can
  // still use its controls after this call; a second call replaces the result.
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) { return HandleOf(Control(dialog, id)); }

BOOL CheckRadioButton(HWND handle, int first, int last, int checked) {
  Window* dialog = From(handle);
  if (!dialog) return FALSE;
  // Goes by the range of ids, not by groups, and sends no notification. If the id to check is
  // outside the range, the whole range ends up unchecked.
  for (Window* control : dialog->controls)
    if (control->id >= first && control->id <= last)
      control->check = control->id == checked ? BST_CHECKED : BST_UNCHECKED;
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  Window* control = Control(dialog, id);
  if (!control) return FALSE;
  control->check = check;
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  Window* control = Control(dialog, id);
  return control ? control->check : BST_UNCHECKED;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  Window* control = Control(dialog, id);
  if (!control) return FALSE;
  control->text = text ? text : "";
  return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  Window* control = Control(dialog, id);
  if (!control || size <= 0) {
    // A missing control leaves an empty string, so the caller never reads an unset buffer.
    if (text && size > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(TextMessage(control, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = From(handle);
  if (!window) return 0;
  if (window->procedure) {
    INT_PTR handled = window->procedure(handle, message, wParam, lParam);
    // A text message the procedure answers with 0 falls back to the stored text. Other messages to
    // a dialog end with the procedure's answer.
    if (handled || (message != WM_SETTEXT && message != WM_GETTEXT && message != WM_GETTEXTLENGTH))
      return handled;
    return TextMessage(window, message, wParam, lParam);
  }
  // Messages outside the trackbar's range, such as those for text, go on to the common handling.
  if (window->kind == win32::ControlKind::Trackbar && message >= TBM_GETPOS && message <= TBM_SETRANGE)
    return TrackbarMessage(window, message, wParam, lParam);
  switch (message) {
    case BM_GETCHECK: return window->check;
    case BM_SETCHECK: window->check = static_cast<UINT>(wParam); return 0;
    case BM_CLICK: return Click(window);
    default: return TextMessage(window, message, wParam, lParam);
  }
}

BOOL EnableWindow(HWND handle, BOOL enable) {
  Window* window = From(handle);
  if (!window) return FALSE;
  // The answer is the earlier state, not success: TRUE means the window was disabled before.
  BOOL wasDisabled = !window->enabled;
  window->enabled = enable != FALSE;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
  Window* window = From(handle);
  return window && window->enabled;
}

BOOL IsWindow(HWND handle) { return From(handle) != nullptr; }

HWND GetParent(HWND handle) {
  Window* window = From(handle);
  return window ? HandleOf(window->parent) : nullptr;
}

int GetWindowTextA(HWND handle, LPSTR text, int size) {
  Window* window = From(handle);
  if (!window || size <= 0) return 0;
  // Reads the stored text directly; unlike SendMessageA, it does not ask a dialog's procedure
  // first.
  return static_cast<int>(TextMessage(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
  Window* window = From(handle);
  if (!window || !rect) return FALSE;
  *rect = window->place;
  return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* window = From(handle);
  if (!window || window == Desktop()) return FALSE;
  RECT& p = window->place;
  // Size is worked out before the corner moves. Moving a window at 10,10 to 110,60 to 50,20
  // without resizing keeps 100 by 50 and ends at 150,70.
  LONG width = (flags & SWP_NOSIZE) ? p.right - p.left : cx;
  LONG height = (flags & SWP_NOSIZE) ? p.bottom - p.top : cy;
  if (!(flags & SWP_NOMOVE)) {
    p.left = x;
    p.top = y;
  }
  p.right = p.left + width;
  p.bottom = p.top + height;
  return TRUE;
}

HWND GetDesktopWindow() { return HandleOf(Desktop()); }

BOOL DestroyWindow(HWND handle) {
  Window* window = From(handle);
  // Dialogs are refused here; DestroyDialog takes them down, as it tells the procedure first.
  if (!window || window == Desktop() || window->procedure) return FALSE;
  Destroy(window);
  return TRUE;
}

void win32::SetDialogUser(std::function<void(HWND)> user) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  // An empty function is allowed: a modal dialog then goes straight to Cancel.
  State().user = std::move(user);
}

BOOL win32::ClickButton(HWND dialog, int id) {
  Window* control = Control(dialog, id);
  // Checked here as well because Click answers 0 either way, and the caller needs to know whether
  // the click could land.
  if (!control || !control->enabled || !IsButton(control->kind)) return FALSE;
  Click(control);
  return TRUE;
}

LRESULT win32::MoveTrackbar(HWND dialog, int id, int position) {
  Window* bar = Control(dialog, id);
  if (!bar || bar->kind != win32::ControlKind::Trackbar || !bar->enabled) return FALSE;
  bar->position = Clamp(position, bar->rangeMin, bar->rangeMax);
  // Moving by hand always tells the dialog, whereas TBM_SETPOS does so only on request, and the
  // answer is what the procedure returned.
  return Redrawn(bar);
}

HWND win32::NewWindow(const RECT& place, const char* title) {
  // Has neither parent nor procedure, so DestroyWindow accepts it; the caller has to destroy it.
  Window* window = Make(nullptr, std::string("window ") + (title ? title : ""));
  window->place = place;
  window->text = title ? title : "";
  return HandleOf(window);
}
