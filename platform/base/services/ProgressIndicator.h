// The host's own progress display, used when a plug-in has no script object
// to report progress to.
#pragma once

#include <functional>
#include <string>

class ProgressIndicator {
 public:
  // Shows the display with a text and a maximum; owner is the window it
  // belongs to (null: the host's main window).
  static void Start(const char* text, double maximum, void* owner = nullptr);
  static void Set(double position);
  // Hides the display; keepOpen leaves it on screen at its last position.
  static void Stop(bool keepOpen);

  // Each start and each new position as the line "progress TEXT POSITION/MAX"
  // (nimbo prints them); empty: nobody is told.
  static void SetObserver(std::function<void(const std::string&)> observer);

  // What the display shows, for tests.
  static bool Active();
  static std::string Text();
  static double Position();
  static double Maximum();
  static unsigned Starts();
  static unsigned Stops();
  static void ResetCounts();
};
