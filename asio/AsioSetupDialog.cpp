/*
 * Runs the setup dialog: on opening it loads both settings and checks the matching buttons, each
 * click on a radio button updates the selected value, and OK stores what differs from the loaded
 * values. The state lives in file-level variables, not in the window, so two dialogs open at once
 * would share it. Opening reloads all four values, which drops selections left from a cancelled
 * run.
 */
#include "asio/AsioSetupDialog.h"

#include "asio/AsioKivo.h"
#include "asio/AsioRegistry.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/MessageBox.h"

namespace {

// The values as read when the dialog opened, and those selected now.
DWORD initialBufferSize = kDefaultBufferSize;
DWORD initialChannels = kDefaultChannels;
DWORD currentBufferSize = kDefaultBufferSize;
DWORD currentChannels = kDefaultChannels;

// Centred on the owner's size (the owner's own place is not added).
void Place(HWND dialog) {
  HWND owner = CurrentHostWindow();
  if (!owner) owner = GetDesktopWindow();
  RECT ownerPlace{}, place{};
  GetWindowRect(owner, &ownerPlace);
  GetWindowRect(dialog, &place);
  LONG width = place.right - place.left;
  LONG height = place.bottom - place.top;
  // With an 800 x 600 owner and a 307 x 152 dialog this gives (246, 224), the halves truncated.
  SetWindowPos(dialog, nullptr, ((ownerPlace.right - ownerPlace.left) - width) / 2,
               ((ownerPlace.bottom - ownerPlace.top) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// False means either nothing to write or a failed write; the caller does not tell them apart.
bool WriteIfChanged(const char* name, DWORD current, DWORD initial) {
  if (current == initial) return false;
  return WriteRegistryValue(name, &current, 4, REG_BINARY) == kRegistryWritten;
}

}  // namespace

INT_PTR CALLBACK AsioSetupDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    Place(dialog);
    ReadRegistryValue("Buffersize", kDefaultBufferSize, &initialBufferSize, 4, REG_BINARY);
    // Copying the loaded value makes an untouched setting compare equal on OK. A stored 0, which
    // has no button, therefore survives unless a size is clicked.
    currentBufferSize = initialBufferSize;
    ReadRegistryValue("Channels", kDefaultChannels, &initialChannels, 4, REG_BINARY);
    currentChannels = initialChannels;
    // Ids outside a range check nothing there (a stored 0 shows no size).
    CheckRadioButton(dialog, kFirstBufferSizeId, kLastBufferSizeId,
                     static_cast<int>(kFirstBufferSizeId + currentBufferSize));
    CheckRadioButton(dialog, kFirstChannelsId, kLastChannelsId, static_cast<int>(kFirstChannelsId + currentChannels));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  if (id >= kFirstBufferSizeId && id <= kLastBufferSizeId) {
    // Button 1005 gives 4, button 1002 gives 1.
    currentBufferSize = static_cast<DWORD>(id - kFirstBufferSizeId);
    CheckRadioButton(dialog, kFirstBufferSizeId, kLastBufferSizeId, id);
  } else if (id >= kFirstChannelsId && id <= kLastChannelsId) {
    currentChannels = static_cast<DWORD>(id - kFirstChannelsId);
    CheckRadioButton(dialog, kFirstChannelsId, kLastChannelsId, id);
  } else if (id == IDOK) {
    bool written = WriteIfChanged("Buffersize", currentBufferSize, initialBufferSize);
    // The call stands left of the || so that it runs even when the buffer size was already
    // written; the other way round, the channels would be skipped.
    written = WriteIfChanged("Channels", currentChannels, initialChannels) || written;
    EndDialog(dialog, written ? 1 : 0);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, 0);
  }
  return FALSE;
}
