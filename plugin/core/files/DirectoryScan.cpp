/*
 * Hands out the names of one mirror directory in order, one per call. The first call to Next
 * builds a search path, maps it through LocalMirror and takes the whole listing into a list; later
 * calls only take from that list. Reset returns to the state in which the next call reads again.
 */
#include "plugin/core/files/DirectoryScan.h"

#include "plugin/core/files/LocalMirror.h"
#include "plugin/core/files/MirrorDirectory.h"
#include "plugin/core/values/Variant.h"

#include <cstring>
#include <string>

namespace {

wxString TextOf(const Variant& value) {
  return value.IsString() ? wxString::FromUTF8(value.GetCString()) : wxString();
}

// Cuts at the last dot, so "a.b.c" gives "a.b"; a name whose only dot comes first, such as ".cfg",
// stays whole.
wxString WithoutExtension(const wxString& name) {
  const size_t dot = name.rfind('.');
  if (dot == wxString::npos || dot == 0) return name;
  return name.Left(dot);
}

}  // namespace

DirectoryScan::DirectoryScan(const wxString& directory, const wxString& extension,
                             uint32_t findFlags)
    : directory_(directory),
      extension_(extension.empty() ? wxString("*") : extension),
      findFlags_(findFlags),
      calls_(0),
      spare_(0),
      nameBuffer_(new char[kNameBufferBytes]()) {}

DirectoryScan::DirectoryScan(const Variant& directory, const Variant& extension,
                             uint32_t findFlags)
    : DirectoryScan(TextOf(directory), TextOf(extension), findFlags) {}

DirectoryScan::~DirectoryScan() { delete[] nameBuffer_; }

void DirectoryScan::Reset() {
  calls_ = 0;
  names_.clear();
}

const char* DirectoryScan::Next() {
  if (calls_++ == 0) {
    names_.clear();
    // The search names "/IF/" + directory + "*." + extension: what follows
    // the last '/' is the pattern, what precedes it the mirror directory.
    const wxString search = "/IF/" + directory_ + "*." + extension_;
    const size_t slash = search.rfind('/');
    wxString local;
    if (LocalMirror::MapPath(search.Left(slash + 1), local)) {
      const auto entries = ListMirrorDirectory(local, search.Mid(slash + 1), int(findFlags_));
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        names_.push_back(WithoutExtension(it->name));  // kept reversed: taken from the back
    }
  }
  if (names_.empty()) return nullptr;
  const std::string utf8 = names_.back().utf8_string();
  names_.pop_back();
  // The limit counts UTF-8 bytes, 551 of them plus the closing zero.
  const size_t length = std::min(utf8.size(), kNameBufferBytes - 1);
  std::memcpy(nameBuffer_, utf8.data(), length);
  nameBuffer_[length] = 0;
  return nameBuffer_;
}
