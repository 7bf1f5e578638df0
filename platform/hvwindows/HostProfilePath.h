#pragma once
// The host's default profile file: the host sets it once (nimbo --profile FILE)
// and every profile read without an explicit file goes to it.

#include <wx/string.h>

// An empty path means the host has no profile file: reads answer their defaults.
void hvSetHostProfilePath(const wxString& path);
wxString hvGetHostProfilePath();
