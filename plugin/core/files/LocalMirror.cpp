/*
 * Turns instrument paths into paths below the mirror root. The MapPath forms first decide whether
 * a path belongs to a drive, while MapUnderRoot skips that test; both then hand it to
 * ResolveComponents, which tidies the components and looks each one up on disk. The root comes
 * from the profile unless a ScopedMirrorRoot has set the override, which is shared by the whole
 * process.
 */
#include "plugin/core/files/LocalMirror.h"

#include "plugin/core/files/FatNames.h"
#include "plugin/core/files/MirrorDirectory.h"
#include "plugin/core/values/Variant.h"
#include "platform/hvwindows/Profile.h"

#include <vector>

namespace {

const char kDefaultMirrorRoot[] = "d:/halvard/kivo/";

bool g_rootOverridden = false;
wxString g_rootOverride;

// The one place that reads the root from the host's profile.
wxString ReadMirrorRootSetting() {
  return hvGetPrivateProfileWxString("staticpath", "kivo", kDefaultMirrorRoot);
}

bool HasDrivePrefix(const wxString& path, char letter) {
  return path.length() >= 3 && path[0] == '/' && FatUpper(path[1]) == wxUniChar(letter) &&
         FatUpper(path[2]) == wxUniChar('F');
}

// Removes one separator at most, since ResolveComponents puts a "/" before each component itself.
wxString WithoutTrailingSeparator(const wxString& root) {
  if (!root.empty() && (root.Last() == '/' || root.Last() == '\\'))
    return root.Left(root.length() - 1);
  return root;
}

// Joins base and the path's components, each looked up in the mirror ignoring
// ASCII case. With normaliseDrive the first component, when it is IF or CF in
// any case, is spelt in capitals before the lookup.
bool ResolveComponents(const wxString& base, const wxString& path, bool normaliseDrive,
                       wxString& out) {
  // Dots are settled before any lookup: "/IF/A/../B" collects IF and A, drops A, and ends as IF,
  // B.
  std::vector<wxString> parts;
  size_t start = 0;
  while (start <= path.length()) {
    size_t slash = path.find('/', start);
    if (slash == wxString::npos) slash = path.length();
    wxString part = path.Mid(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The first component is the drive: climbing out of it is refused.
      if (parts.size() <= 1) return false;
      parts.pop_back();
      continue;
    }
    // Only the first component is respelt, so a directory named "if" further down keeps its case.
    if (normaliseDrive && parts.empty() && (FatNamesEqual(part, "IF") || FatNamesEqual(part, "CF")))
      part.MakeUpper();
    parts.push_back(part);
  }
  wxString result = base;
  bool lookUp = true;  // once a component is missing, nothing below it exists
  for (const auto& part : parts) {
    wxString name = part;
    if (lookUp) {
      const wxString found = FindMirrorEntry(result, part);
      if (found.empty())
        lookUp = false;
      else
        name = found;
    }
    result += "/" + name;
  }
  // Splitting drops the empty piece after a final '/', so it is put back for callers that pass a
  // directory.
  if (path.EndsWith("/") && !parts.empty()) result += "/";
  out = result;
  return true;
}

}  // namespace

wxString LocalMirror::GetRoot() {
  return g_rootOverridden ? g_rootOverride : ReadMirrorRootSetting();
}

bool LocalMirror::MapPath(const wxString& devicePath, wxString& localPath) {
  const wxString root = GetRoot();
  // A path on neither drive is returned untouched, with no lookup and no check of its "..".
  if (!IsIFPath(devicePath) && !(IsCFPath(devicePath) && root.length() >= 2)) {
    localPath = devicePath;
    return true;
  }
  if (ResolveComponents(WithoutTrailingSeparator(root), devicePath, true, localPath)) return true;
  // ResolveComponents leaves its output alone when it refuses, so an old value must be cleared
  // here.
  localPath.clear();
  return false;
}

wxString LocalMirror::MapPath(const wxString& devicePath) {
  wxString local;
  MapPath(devicePath, local);
  return local;
}

bool LocalMirror::MapPath(const char* devicePath, Variant& localPath) {
  wxString local;
  // Null reads as an empty path, which is on no drive and so maps to itself with success.
  const bool mapped = MapPath(wxString::FromUTF8(devicePath ? devicePath : ""), local);
  localPath.SetCString(local.utf8_str());
  return mapped;
}

bool LocalMirror::MapUnderRoot(const wxString& devicePath, wxString& localPath) {
  if (ResolveComponents(WithoutTrailingSeparator(GetRoot()), devicePath, true, localPath))
    return true;
  localPath.clear();
  return false;
}

// The initialisers save the current override before the body replaces it. Nested objects must end
// in reverse order, or an older root comes back.
ScopedMirrorRoot::ScopedMirrorRoot(const wxString& root)
    : hadOverride_(g_rootOverridden), previous_(g_rootOverride) {
  g_rootOverridden = true;
  g_rootOverride = root;
}

ScopedMirrorRoot::~ScopedMirrorRoot() {
  g_rootOverridden = hadOverride_;
  g_rootOverride = previous_;
}

bool IsIFPath(const wxString& path) { return HasDrivePrefix(path, 'I'); }
// The wxString forms do the test; the char forms add the check for null.
bool IsCFPath(const wxString& path) { return HasDrivePrefix(path, 'C'); }
bool IsIFPath(const char* path) { return path && IsIFPath(wxString(path)); }
bool IsCFPath(const char* path) { return path && IsCFPath(wxString(path)); }
