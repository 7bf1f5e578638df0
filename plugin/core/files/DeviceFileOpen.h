#pragma once
// Opening device files as word streams. The caller owns the stream that
// comes back and deletes it, which closes the file; a file that does not
// open gives null, quietly.

#include <wx/string.h>

class FileWordStream;

// Opens a data file by device path with a C runtime mode ("rb", "r+b", ...).
// A path that begins with neither /IF nor /CF is tried as "/IF/" + path first
// and then unchanged; a drive path opens in the local mirror.
FileWordStream* OpenDeviceFile(const wxString& path, const char* mode);

// Opens the path as given, with the stream's own second try in the mirror.
FileWordStream* OpenFileStream(const wxString& path, const char* mode);
