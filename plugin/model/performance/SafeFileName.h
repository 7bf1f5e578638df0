#pragma once

class Variant;

// A module, list or performance name that becomes one component of a file
// path: refused when empty, "." or "..", or when it holds '/', '\', ':' or a
// control character, so that a stored name cannot lead a path elsewhere.
bool IsSafeFileName(const Variant& name);
