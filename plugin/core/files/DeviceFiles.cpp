#include "plugin/core/files/DeviceFiles.h"

#include "plugin/core/files/LocalMirror.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

const uint32_t kMirrorSpace = 0x7FFFFFFF;

// The local path that a file operation acts on. Drive paths act only inside
// the mirror: one that the mirror cannot place (it climbs out of its drive,
// or it is a /CF path under a root too short to map it, or the root is empty)
// has none, so nothing at the machine's root is touched.
bool MapForFileOperation(const wxString& path, wxString& local) {
  if (!LocalMirror::MapPath(path, local)) return false;
  return !((IsIFPath(path) || IsCFPath(path)) && local == path);
}

}  // namespace

int RenameDeviceFile(const wxString& oldPath, const wxString& newPath) {
  wxString from, to;
  if (!MapForFileOperation(oldPath, from) || !MapForFileOperation(newPath, to)) return 0;
  if (from.empty() || to.empty() || wxFileName::Exists(to, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
    return 0;
  wxLogNull quiet;
  return wxRenameFile(from, to, false) ? 1 : 0;
}

int DeleteDeviceFile(const wxString& path) {
  wxString local;
  if (!MapForFileOperation(path, local) || local.empty()) return 0;
  if (wxDirExists(local)) return 0;  // the system's delete removes files only
  wxLogNull quiet;
  return wxRemoveFile(local) ? 1 : 0;
}

int CreateDeviceDirectory(const wxString& path) {
  wxString local;
  if (!MapForFileOperation(path, local)) return 0;
  wxLogNull quiet;
  int created = 0;
  size_t componentStart = 0;
  for (size_t i = 0; i < local.length(); ++i) {
    if (local[i] != '/') continue;
    // Every non-empty component is created, one-character names included.
    if (i > componentStart && wxMkdir(local.Left(i))) created = 1;
    componentStart = i + 1;
  }
  return created;
}

uint32_t GetDeviceFreeSpace(const wxString&) { return kMirrorSpace; }
uint32_t GetDeviceTotalSpace(const wxString&) { return kMirrorSpace; }
