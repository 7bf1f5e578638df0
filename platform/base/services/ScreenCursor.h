// The busy cursor of the host's screen while a long operation runs: shown
// from construction to destruction, nested uses counted.
#pragma once

class ScreenCursor {
 public:
  ScreenCursor();
  ~ScreenCursor();
  ScreenCursor(const ScreenCursor&) = delete;
  ScreenCursor& operator=(const ScreenCursor&) = delete;

  // How many busy cursors are up now, and how many were ever shown.
  static int Active();
  static int Shown();
};
