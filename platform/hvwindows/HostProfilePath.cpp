/*
 * Keeps one process-wide path in a function-local static, empty until set, and hands out copies.
 */
#include "platform/hvwindows/HostProfilePath.h"

namespace {
wxString& HostProfilePathSlot() {
  static wxString path;
  return path;
}
}  // namespace

void hvSetHostProfilePath(const wxString& path) { HostProfilePathSlot() = path; }

wxString hvGetHostProfilePath() { return HostProfilePathSlot(); }
