/*
 * Reads one level of a host directory and applies FAT name rules to it. A raw reader gathers each
 * entry with its directory and link flags; the listing then filters by kind and wildcard and sorts
 * the rest. The name lookup tries the exact name first and falls back on that sorted listing.
 */
#include "plugin/core/files/MirrorDirectory.h"

#include "plugin/core/files/FatNames.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

namespace {

wxString JoinLocal(const wxString& directory, const wxString& name) {
  if (directory.empty() || directory.EndsWith("/")) return directory + name;
  return directory + "/" + name;
}

// Every entry of a directory, hidden ones included, unsorted.
std::vector<MirrorEntry> ReadAllEntries(const wxString& localDirectory) {
  std::vector<MirrorEntry> entries;
  const wxString dirName = localDirectory.empty() ? wxString(".") : localDirectory;
  if (!wxDirExists(dirName)) return entries;
  wxLogNull quiet;  // an unreadable directory simply lists nothing
  wxDir dir(dirName);
  if (!dir.IsOpened()) return entries;
  wxString name;
  for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
       more; more = dir.GetNext(&name)) {
    if (name == "." || name == "..") continue;
    const wxString full = JoinLocal(dirName, name);
    MirrorEntry entry;
    entry.name = name;
    // The symlink test looks at the link itself while wxDirExists below follows it, so a link to a
    // directory gets both flags.
    entry.isLink = wxFileName::Exists(full, wxFILE_EXISTS_SYMLINK);
    entry.isDirectory = wxDirExists(full);
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

std::vector<MirrorEntry> ListMirrorDirectory(const wxString& localDirectory,
                                             const wxString& pattern, int kinds) {
  // With neither kind bit set both kinds are wanted: 0 behaves like 3.
  const bool both = (kinds & (kMirrorFiles | kMirrorDirectories)) == 0;
  const bool files = both || (kinds & kMirrorFiles);
  const bool directories = both || (kinds & kMirrorDirectories);
  std::vector<MirrorEntry> kept;
  for (auto& entry : ReadAllEntries(localDirectory)) {
    if (entry.isDirectory ? !directories : !files) continue;
    if (!FatWildcardMatch(pattern, entry.name)) continue;
    kept.push_back(std::move(entry));
  }
  // Names equal but for case (possible on the host, never on the drives) keep
  // a fixed order among themselves.
  std::sort(kept.begin(), kept.end(), [](const MirrorEntry& a, const MirrorEntry& b) {
    const int c = FatNameCompare(a.name, b.name);
    // Without this tie-break "a.kpl" and "A.kpl" would compare equal, and std::sort could leave
    // them in either order.
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return kept;
}

wxString FindMirrorEntry(const wxString& localDirectory, const wxString& name) {
  const wxString full = JoinLocal(localDirectory, name);
  // The exact spelling wins even when another spelling sorts earlier. Not following links lets a
  // link whose target is gone count as an entry too.
  if (wxFileName::Exists(full, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) return name;
  for (const auto& entry : ListMirrorDirectory(localDirectory, "*", 0))
    if (FatNamesEqual(entry.name, name)) return entry.name;
  return wxString();
}
