/*
 * Answers each message box at once, with the next scripted answer or else one chosen from the
 * box's type, and logs it. Log and script share one state behind one mutex, and the first use of
 * that state registers their clearing with the kernel reset.
 */
#include "platform/win32/MessageBox.h"

#include <deque>
#include <mutex>

#include "platform/wdm/kernel/KernelState.h"

namespace {

struct Boxes {
  std::mutex lock;
  std::vector<win32::MessageBoxRecord> shown;
  std::deque<int> answers;
};

// Boxes are shown from any thread (the buffer-switch thread among them).
Boxes& State() {
  static Boxes* boxes = [] {
    auto* made = new Boxes;
    // The hook enters State() again, so it must not run while this initialiser does.
    wdm::detail::OnReset([] { win32::ClearMessageBoxes(); });
    return made;
  }();
  return *boxes;
}

int ClosedAnswer(UINT type) {
  // The mask drops the icon bits: MB_OK | MB_ICONERROR is 0x10, which leaves 0 and so answers
  // IDOK.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  Boxes& boxes = State();
  std::lock_guard<std::mutex> guard(boxes.lock);
  int answer = ClosedAnswer(type);
  if (!boxes.answers.empty()) {
    answer = boxes.answers.front();
    boxes.answers.pop_front();
  }
  boxes.shown.push_back({owner, text ? text : "", caption ? caption : "Error", type, answer});
  return answer;
}

std::vector<win32::MessageBoxRecord> win32::MessageBoxes() {
  Boxes& boxes = State();
  std::lock_guard<std::mutex> guard(boxes.lock);
  return boxes.shown;
}

void win32::ScriptMessageBoxAnswers(std::vector<int> answers) {
  Boxes& boxes = State();
  std::lock_guard<std::mutex> guard(boxes.lock);
  // Replaces whatever is left of an earlier script.
  boxes.answers.assign(answers.begin(), answers.end());
}

void win32::ClearMessageBoxes() {
  Boxes& boxes = State();
  std::lock_guard<std::mutex> guard(boxes.lock);
  boxes.shown.clear();
  boxes.answers.clear();
}
