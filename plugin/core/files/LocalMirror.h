#pragma once
// The local mirror: the directory on the PC that stands for the instrument's
// two drives. It holds a directory IF for the internal flash and CF for the
// compact flash; instrument paths on /IF and /CF resolve into it.
//
// Lookups follow the drives' FAT rules (see MirrorDirectory.h): every
// component of a mapped path is matched against the mirror ignoring ASCII
// case, so "/if/banks/a.kpl" finds IF/BANKS/A.KPL, and a path whose ".."
// climbs above its drive root is refused.

#include <wx/string.h>

class Variant;

class LocalMirror {
 public:
  // The mirror's root: key "kivo" of section "staticpath" in the host's
  // default profile, default "d:/halvard/kivo/". Read on every use, never
  // cached, so a changed profile takes effect at once.
  static wxString GetRoot();

  // The mirror path rule, applied on every use. A path that begins with /IF,
  // or with /CF when the root has at least two characters, becomes the root
  // (without its trailing '/' or '\') followed by the whole path; any other
  // path comes back unchanged. Answers false, with an empty result, for a
  // mapped path whose ".." climbs above the drive root.
  static bool MapPath(const wxString& devicePath, wxString& localPath);

  // The same, answering the local path (empty when refused).
  static wxString MapPath(const wxString& devicePath);

  // The same, with the local path as a string variant.
  static bool MapPath(const char* devicePath, Variant& localPath);

  // Places any absolute device path below the root (root without its trailing
  // separator, then the path), with the same lookups and the same refusal.
  // Walks and scans reach the mirror through this, never the machine's root.
  static bool MapUnderRoot(const wxString& devicePath, wxString& localPath);
};

// While alive, makes the mirror's root the given text in place of the
// profile's value (tests and tools that work on a temporary mirror).
class ScopedMirrorRoot {
 public:
  explicit ScopedMirrorRoot(const wxString& root);
  ~ScopedMirrorRoot();
  ScopedMirrorRoot(const ScopedMirrorRoot&) = delete;
  ScopedMirrorRoot& operator=(const ScopedMirrorRoot&) = delete;

 private:
  bool hadOverride_;
  wxString previous_;
};

// True when the path begins with "/IF" (or "/CF"), ignoring case; nothing
// need follow the two letters, so "/IFOO" counts and "IF/X" does not.
bool IsIFPath(const char* path);
bool IsCFPath(const char* path);
bool IsIFPath(const wxString& path);
bool IsCFPath(const wxString& path);
