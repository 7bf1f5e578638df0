#pragma once
#include <cstdint>
#include <cstdlib>

// A reply or message record of the device library: {code, word count, data}.
// Reply data is handed to the caller, who releases it with KivoFreeData in
// every case (a null pointer is released harmlessly); message data stays with
// the library and is valid only during the callback.
struct KivoUSBAckBuffer {
    uint32_t code;
    uint32_t wordCount;
    uint32_t* data;
};

// The one allocator of reply data: the library allocates with it and the
// caller frees with it, whichever side of the library boundary it is on. It
// is the C heap, as the plug-in core's word buffers are, so a reply's data
// may also be handed to a memory word stream that frees it.
inline uint32_t* KivoAllocData(uint32_t words) {
    return static_cast<uint32_t*>(std::malloc(words ? words * sizeof(uint32_t) : 1));
}
inline void KivoFreeData(uint32_t* data) { std::free(data); }
