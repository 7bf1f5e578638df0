#pragma once
#include <cstdint>
#include <cstring>

// Little-endian field access into the byte records of the sampler format.
// Offsets past the record are ignored (reads answer 0), so a bad offset can
// never reach outside it.
template <unsigned N>
struct akaiRecordBytes {
    static constexpr unsigned kSize = N;
    uint8_t bytes[N] = {};

    uint8_t u8(unsigned off) const { return off < N ? bytes[off] : 0; }
    int8_t i8(unsigned off) const { return static_cast<int8_t>(u8(off)); }
    uint16_t u16(unsigned off) const {
        return off + 1 < N ? static_cast<uint16_t>(bytes[off] | (bytes[off + 1] << 8)) : 0;
    }
    int16_t i16(unsigned off) const { return static_cast<int16_t>(u16(off)); }
    uint32_t u32(unsigned off) const {
        return off + 3 < N ? static_cast<uint32_t>(u16(off)) | (static_cast<uint32_t>(u16(off + 2)) << 16) : 0;
    }
    void set8(unsigned off, uint32_t v) {
        if (off < N) bytes[off] = static_cast<uint8_t>(v);
    }
    void set16(unsigned off, uint32_t v) {
        if (off + 1 < N) {
            bytes[off] = static_cast<uint8_t>(v);
            bytes[off + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    void set32(unsigned off, uint32_t v) {
        if (off + 3 < N) {
            set16(off, v & 0xFFFF);
            set16(off + 2, v >> 16);
        }
    }
    // A text field of width bytes, not necessarily zero-ended.
    void getText(unsigned off, unsigned width, char* out) const {
        unsigned i = 0;
        for (; i < width && off + i < N && bytes[off + i]; ++i) out[i] = static_cast<char>(bytes[off + i]);
        out[i] = 0;
    }
    void setText(unsigned off, unsigned width, const char* text) {
        for (unsigned i = 0; i < width && off + i < N; ++i) {
            char c = text ? *text : 0;
            bytes[off + i] = static_cast<uint8_t>(c);
            if (c) ++text;
        }
    }
};
