#pragma once
// Message boxes. No one sits at this machine: each box is logged and answered
// from a script of answers that a test sets; with none scripted, a box is
// answered as if it were closed (its cancel button, or OK when it has none).
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_TYPEMASK = 0xF;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace win32 {

struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int answer;
};

// The boxes shown since the last reset of the kernel (or ClearMessageBoxes).
std::vector<MessageBoxRecord> MessageBoxes();
// The answers of the next boxes, in order.
void ScriptMessageBoxAnswers(std::vector<int> answers);
void ClearMessageBoxes();

}  // namespace win32
