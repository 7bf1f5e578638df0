/*
 * Keeps one process-wide progress state behind a mutex and reports changes to an optional
 * observer. Start and Set change the state under the lock and then pass the held lock to Tell,
 * which formats the line, unlocks and calls the observer. Stop changes the state without telling
 * the observer, and the getters each take the lock for one read.
 */
#include "platform/base/services/ProgressIndicator.h"

#include <cstdio>
#include <mutex>

namespace {

struct Display {
  std::mutex lock;
  std::function<void(const std::string&)> observer;
  bool active = false;
  std::string text;
  double position = 0, maximum = 0;
  unsigned starts = 0, stops = 0;
};

// The function-local static is built on first use, so calls made during static initialisation find
// it ready.
Display& TheDisplay() {
  static Display display;
  return display;
}

std::string Number(double value) {
  // At most 15 significant digits and no trailing zeros: 10000.0 becomes "10000". The longest such
  // output, with sign and exponent, fits in 32 bytes.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

// Expects guard to hold the lock and returns with it released.
void Tell(Display& d, std::unique_lock<std::mutex>& guard) {
  // The copy stays callable even if another thread replaces the observer after the unlock.
  std::function<void(const std::string&)> observer = d.observer;
  std::string line = "progress " + d.text + " " + Number(d.position) + "/" + Number(d.maximum);
  // Unlocking first lets the observer call back into ProgressIndicator; the mutex is not
  // recursive, so calling it under the lock would deadlock.
  guard.unlock();
  if (observer) observer(line);
}

}  // namespace

void ProgressIndicator::Start(const char* text, double maximum, void* /*owner*/) {
  Display& d = TheDisplay();
  std::unique_lock<std::mutex> guard(d.lock);
  d.active = true;
  d.text = text ? text : "";
  d.position = 0;
  d.maximum = maximum;
  ++d.starts;
  Tell(d, guard);
}

void ProgressIndicator::Set(double position) {
  Display& d = TheDisplay();
  std::unique_lock<std::mutex> guard(d.lock);
  d.position = position;
  Tell(d, guard);
}

void ProgressIndicator::Stop(bool keepOpen) {
  Display& d = TheDisplay();
  std::lock_guard<std::mutex> guard(d.lock);
  // Text, position and maximum keep their last values whether or not the display stays open.
  d.active = keepOpen;
  ++d.stops;
}

void ProgressIndicator::SetObserver(std::function<void(const std::string&)> observer) {
  Display& d = TheDisplay();
  std::lock_guard<std::mutex> guard(d.lock);
  d.observer = std::move(observer);
}

bool ProgressIndicator::Active() {
  std::lock_guard<std::mutex> guard(TheDisplay().lock);
  return TheDisplay().active;
}

std::string ProgressIndicator::Text() {
  std::lock_guard<std::mutex> guard(TheDisplay().lock);
  return TheDisplay().text;
}

double ProgressIndicator::Position() {
  std::lock_guard<std::mutex> guard(TheDisplay().lock);
  return TheDisplay().position;
}

double ProgressIndicator::Maximum() {
  std::lock_guard<std::mutex> guard(TheDisplay().lock);
  return TheDisplay().maximum;
}

unsigned ProgressIndicator::Starts() {
  std::lock_guard<std::mutex> guard(TheDisplay().lock);
  return TheDisplay().starts;
}

unsigned ProgressIndicator::Stops() {
  std::lock_guard<std::mutex> guard(TheDisplay().lock);
  return TheDisplay().stops;
}

void ProgressIndicator::ResetCounts() {
  std::lock_guard<std::mutex> guard(TheDisplay().lock);
  TheDisplay().starts = TheDisplay().stops = 0;
}
