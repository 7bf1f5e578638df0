// An output that writes whole lines only: each thread's text collects until
// its newline, and every completed line reaches the target at once, so lines
// printed by worker threads never tear the script's own lines, nor theirs.
#pragma once

#include <map>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

class WholeLines : public std::streambuf {
 public:
  explicit WholeLines(std::ostream& target) : m_target(target) {}
  ~WholeLines() override;
  WholeLines(const WholeLines&) = delete;
  WholeLines& operator=(const WholeLines&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  // Flushes the target; a line not yet ended stays with its thread.
  int sync() override;

 private:
  std::ostream& m_target;
  std::mutex m_lock;
  std::map<std::thread::id, std::string> m_pending;  // each thread's unfinished line
};
