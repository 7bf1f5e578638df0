#pragma once
// Clears a buffer that held a secret (a password or its packed form) so that
// the compiler cannot drop the clearing as a store nobody reads.
#include <string.h>

#include <cstddef>

inline void WipeSecret(void* buffer, size_t bytes) { explicit_bzero(buffer, bytes); }
