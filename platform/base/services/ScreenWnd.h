// The host's screen window: a plug-in holds its redraws around a change that
// touches many controls, and the window is redrawn once the hold ends.
#pragma once

class ScreenWnd {
 public:
  // Holds on redrawing: raised and lowered around a held change.
  static int DisableUpdateWindow;
  // Set when a redraw was asked for while the window was held.
  static bool m_bCallUpdateWindow;
  // Redraws the window (here: counts the redraw) and clears the request.
  static void UpdateWindow();

  // For tests: redraws so far, and the hold, request and count reset.
  static unsigned UpdateWindowCalls();
  static void Reset();
};
