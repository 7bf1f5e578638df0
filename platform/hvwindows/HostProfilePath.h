// The host's default profile file, as the host was started with it.
#pragma once

#include <string>

// Empty until the host sets it: then no profile file is read and every value
// takes its default.
void hvSetHostProfilePath(const std::string& path);
std::string hvGetHostProfilePath();
