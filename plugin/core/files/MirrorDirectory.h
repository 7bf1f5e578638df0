#pragma once
// Reading a local directory the way the instrument's FAT drives answer:
// lookups and wildcards ignore ASCII case, "." and ".." are never listed, and
// listings come sorted by name ignoring ASCII case, so that positions shown
// on the display stay stable whatever order the host's file system keeps.

#include <wx/string.h>

#include <vector>

struct MirrorEntry {
  wxString name;     // the entry's name as the host stores it
  bool isDirectory;  // a directory, or a link to one
  bool isLink;       // a symbolic link (walks do not follow linked directories)
};

// Which entries a listing keeps: the values of the search flags that scans
// hand on (files 1, directories 2; 0 or both bits mean both kinds).
enum MirrorEntryKinds : int {
  kMirrorFiles = 1,
  kMirrorDirectories = 2,
};

// The entries of a local directory whose names match the pattern, sorted by
// name ignoring ASCII case. An absent or unreadable directory lists nothing.
std::vector<MirrorEntry> ListMirrorDirectory(const wxString& localDirectory,
                                             const wxString& pattern, int kinds);

// The name under which a local directory holds an entry that equals the given
// name ignoring ASCII case: the exact name when it exists, else the first such
// entry in listing order. Empty when there is none.
wxString FindMirrorEntry(const wxString& localDirectory, const wxString& name);
