#include "platform/hvwindows/HostProfilePath.h"

namespace {
std::string& Path() {
  static auto* path = new std::string;
  return *path;
}
}  // namespace

void hvSetHostProfilePath(const std::string& path) { Path() = path; }

std::string hvGetHostProfilePath() { return Path(); }
