#pragma once
// File operations on device paths. Each path goes through the mirror path
// rule first (LocalMirror::MapPath), so /IF and /CF paths act in the local
// mirror and other paths act as given. The answers are the system's results;
// nothing is reported.

#include <wx/string.h>

#include <cstdint>

// Moves a file (or directory) to a new path; an existing target is not
// replaced. Non-zero on success.
int RenameDeviceFile(const wxString& oldPath, const wxString& newPath);

// Deletes a file (never a directory). Non-zero on success.
int DeleteDeviceFile(const wxString& path);

// Creates each directory of the path up to its last '/'; the last component
// (a file name when the path names a file) is not created. Non-zero when any
// directory was created; one that exists already counts as not created.
int CreateDeviceDirectory(const wxString& path);

// The mirror has no size: both answer 0x7FFFFFFF whatever the path.
uint32_t GetDeviceFreeSpace(const wxString& path);
uint32_t GetDeviceTotalSpace(const wxString& path);
