/*
 * Opens word streams on device files and gives null when the file did not open. Paths without a
 * drive are tried on the internal drive before they are used unchanged.
 */
#include "plugin/core/files/DeviceFileOpen.h"

#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/files/LocalMirror.h"

#include <new>

FileWordStream* OpenFileStream(const wxString& path, const char* mode) {
  FileWordStream* stream = new (std::nothrow) FileWordStream(path, mode);
  // A failed allocation skips this test and returns null as well.
  if (stream && !stream->IsOpen()) {
    delete stream;
    return nullptr;
  }
  return stream;
}

FileWordStream* OpenDeviceFile(const wxString& path, const char* mode) {
  if (!IsIFPath(path) && !IsCFPath(path)) {
    if (FileWordStream* stream = OpenFileStream("/IF/" + path, mode)) return stream;
  }
  return OpenFileStream(path, mode);
}
