/*
 * Collects characters per thread and passes them to the target when a newline completes them, with
 * one lock for writing and flushing.
 */
#include "platform/base/nimbo/WholeLines.h"

WholeLines::~WholeLines() {
  // What was left without a newline goes out as it is.
  for (auto& entry : m_pending) m_target << entry.second;
  m_target.flush();
}

std::streamsize WholeLines::xsputn(const char* text, std::streamsize count) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string& pending = m_pending[std::this_thread::get_id()];
  for (std::streamsize i = 0; i < count; ++i) {
    pending += text[i];
    if (text[i] != '\n') continue;
    m_target << pending;
    pending.clear();
  }
  // Drops the empty entry, so finished threads do not pile up in the map.
  if (pending.empty()) m_pending.erase(std::this_thread::get_id());
  return count;
}

WholeLines::int_type WholeLines::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  // xsputn takes the lock itself; holding it here would lock a non-recursive mutex twice.
  xsputn(&ch, 1);
  return c;
}

int WholeLines::sync() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_target.flush();
  return m_target ? 0 : -1;
}
