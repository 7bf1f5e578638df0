#pragma once
// Reading values from profile files: text files of "[section]" lines and
// "key=value" lines. Section and key names match without regard to ASCII case;
// blanks around names and values are dropped; lines that begin with ';' or '#'
// are comments.

#include <wx/string.h>

// The value of key in section of the given profile file, or defaultValue when
// the file, the section or the key is missing. An empty file name reads the
// host's default profile file (HostProfilePath.h). The file is read on every
// call, so a changed file takes effect at once.
wxString hvGetPrivateProfileWxString(const wxString& section, const wxString& key,
                                     const wxString& defaultValue,
                                     const wxString& file = wxString());
