// Program files: the header block, the keygroup records (as many as the
// header's 8-bit count), then optionally the extension chunk:
//   "NIMB", payload length u32, then: version u32 (1), record count u32 (the
//   keygroup count), the extended records of 141 bytes, partner present u8,
//   the 17 partner bytes, mute, solo and tm mute u8, a zero byte, path count
//   u32, and per path: keygroup u16, zone u8, file channel i8, length u16, text.
// All values little-endian.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/akai/akaiProgram.h"

namespace {

constexpr uint32_t kChunkVersion = 1;

// Reads from a byte image; every read is checked against what is left.
struct Reader {
    const std::vector<uint8_t>& data;
    size_t pos = 0;
    bool ok = true;

    // After one failed read ok stays false and nothing more is copied, so a caller can run a
    // series of reads and check ok once behind it. Since pos never passes data.size(), the
    // subtraction cannot wrap, whereas pos + n could for a huge n.
    bool Take(void* out, size_t n) {
        if (!ok || n > data.size() - pos) return ok = false;
        if (n) std::memcpy(out, &data[pos], n);
        pos += n;
        return true;
    }
    uint32_t U32() {
        uint8_t b[4] = {};
        Take(b, 4);
        // The top byte is cast before its shift because 0x80 or more, moved 24 places as an int,
        // would land in the sign bit. A failed read gives 0, so a cut-off version field also fails
        // the version test.
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    uint16_t U16() {
        uint8_t b[2] = {};
        Take(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint8_t U8() {
        uint8_t b = 0;
        Take(&b, 1);
        return b;
    }
    size_t Left() const { return data.size() - pos; }
};

void PutU32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

struct PathEntry {
    unsigned kg, zone;
    int channel;
    std::string text;
};

// On false the program may be left half filled, with extended records resized and some paths
// collected, so the caller must discard it, as readAkaiProgram does. Bytes behind the chunk are
// not looked at.
bool ReadChunk(Reader& r, akaiProgram& p, std::vector<PathEntry>& paths) {
    char tag[4];
    if (!r.Take(tag, 4) || std::memcmp(tag, "NIMB", 4) != 0) return false;
    uint32_t length = r.U32();
    if (!r.ok || length > r.Left()) return false;
    // The payload gets a copy and a Reader of its own, so that no field in it can be read from
    // beyond the declared length when the file goes on after the chunk.
    std::vector<uint8_t> body(r.data.begin() + static_cast<long>(r.pos),
                              r.data.begin() + static_cast<long>(r.pos + length));
    r.pos += length;
    Reader c{body};
    if (c.U32() != kChunkVersion) return false;
    uint32_t count = c.U32();
    // Extended records run parallel to the keygroups, so a different count is refused. Dividing
    // what is left by the record size also guarantees that the record reads below cannot run
    // short.
    if (!c.ok || count != p.keyGroups.size() || count > c.Left() / nimboKg::Size) return false;
    p.extKeyGroups.resize(count);
    for (nimboKeyGroup& e : p.extKeyGroups) c.Take(e.bytes, nimboKg::Size);
    p.hdr.dravoPresent = c.U8() != 0;
    c.Take(p.hdr.dravo, akaiHdr::DravoSize);
    p.mute = c.U8();
    p.solo = c.U8();
    p.tmMute = c.U8();
    c.U8();
    uint32_t pathCount = c.U32();
    // Six bytes are the smallest path entry (2 + 1 + 1 + 2, with an empty text), so 20 bytes left
    // allow a count of at most 3.
    if (!c.ok || pathCount > c.Left() / 6) return false;
    for (uint32_t i = 0; i < pathCount; ++i) {
        PathEntry e;
        e.kg = c.U16();
        e.zone = c.U8();
        // The cast restores the sign: byte 0xFF becomes channel -1.
        e.channel = static_cast<int8_t>(c.U8());
        uint16_t len = c.U16();
        // readAkaiProgram indexes extKeyGroups with kg without another check, so an entry outside
        // the keygroups must be stopped here.
        if (!c.ok || e.kg >= count || e.zone > 3 || len > c.Left()) return false;
        e.text.assign(reinterpret_cast<const char*>(&body[c.pos]), len);
        c.pos += len;
        // The text is handed on through c_str(), where an inner zero would silently cut the path.
        if (e.text.find('\0') != std::string::npos) return false;
        paths.push_back(std::move(e));
    }
    // Path references name entries of the table; clear them until the entries land.
    for (nimboKeyGroup& e : p.extKeyGroups)
        for (int z = 0; z < 4; ++z) e.set32(nimboKg::SamplePathRef + 4 * z, 0);
    return c.ok;
}

}  // namespace

akaiProgram* readAkaiProgram(void*, const char* path, int loadSamples) {
    if (!path) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    Reader r{data};
    akaiProgram* p = newAkaiProgram();
    r.Take(p->hdr.bytes, akaiHdr::Size);
    unsigned count = p->hdr.u8(akaiHdr::KeyGroupCount);
    // The count is held against the whole records really present before anything is resized, so a
    // file that ends inside a record is refused.
    bool ok = r.ok && p->hdr.u8(akaiHdr::BlockId) == 1 && count <= r.Left() / akaiKg::Size;
    std::vector<PathEntry> paths;
    if (ok) {
        p->keyGroups.resize(count);
        for (akaiKeyGroup& kg : p->keyGroups) r.Take(kg.bytes, akaiKg::Size);
        p->keyGroupCount = static_cast<int32_t>(count);
        p->sampleTable.assign(static_cast<size_t>(count) * 4, nullptr);
        // A file that ends right behind the keygroup records is complete and simply has no
        // extended records, as mode 50 writes it. Any further bytes must start a valid chunk.
        if (r.Left() > 0) ok = ReadChunk(r, *p, paths);
    }
    if (!ok) {
        deleteAkaiProgram(p);
        return nullptr;
    }
    p->setFilePath(path);
    // Entered only once the parse has succeeded, so a refused file never causes a sample to be
    // loaded.
    for (const PathEntry& e : paths) {
        nimboKeyGroup& ext = p->extKeyGroups[e.kg];
        ext.setSamplePath(static_cast<int>(e.zone), e.text.c_str(), false, e.channel);
        // The result is not used: a sample that cannot be loaded leaves its zone empty, while the
        // path set above stays with the keygroup.
        if (loadSamples) p->setSample(e.text.c_str(), static_cast<int>(e.kg), static_cast<int>(e.zone), e.channel, 0);
    }
    return p;
}

int writeAkaiProgram(akaiProgram* p, void*, const char* path, int mode) {
    if (!p || !path || !*path || (mode != 50 && mode != 51)) return 0;
    if (p->keyGroupCount < 0 || p->keyGroupCount > 255) return 0;
    unsigned count = static_cast<unsigned>(p->keyGroupCount);
    std::vector<uint8_t> out;
    // Works on a copy, so that forcing the 8-bit count to match the records written does not
    // change the program itself.
    akaiProgramHdr hdr = p->hdr;
    hdr.set8(akaiHdr::KeyGroupCount, count);
    out.insert(out.end(), hdr.bytes, hdr.bytes + akaiHdr::Size);
    for (unsigned k = 0; k < count; ++k) out.insert(out.end(), p->keyGroups[k].bytes, p->keyGroups[k].bytes + akaiKg::Size);
    if (mode == 51) {
        std::vector<uint8_t> body;
        PutU32(body, kChunkVersion);
        PutU32(body, count);
        // Collected apart from the body because the path count stands before the paths and is
        // known only after the last keygroup.
        std::vector<uint8_t> pathTable;
        uint32_t pathCount = 0;
        for (unsigned k = 0; k < count; ++k) {
            nimboKeyGroup e;
            e.setDefault();
            // A keygroup without an extended record gets a default one, since ReadChunk demands
            // exactly one per keygroup.
            if (p->hasExtended() && k < p->extKeyGroups.size()) e = p->extKeyGroups[k];
            for (int z = 0; z < 4; ++z) {
                const char* sp = e.getSamplePath(z);
                size_t len = sp ? std::strlen(sp) : 0;
                if (len == 0 || len > 0xFFFF) {
                    e.set32(nimboKg::SamplePathRef + 4 * z, 0);
                    continue;
                }
                PutU16(pathTable, k);
                pathTable.push_back(static_cast<uint8_t>(z));
                pathTable.push_back(static_cast<uint8_t>(e.getSampleChannel(z)));
                PutU16(pathTable, static_cast<uint32_t>(len));
                pathTable.insert(pathTable.end(), sp, sp + len);
                // In the file a reference is the 1-based number of the path in the table, and 0
                // means none. It is set last, after path and channel have been taken from this
                // record.
                e.set32(nimboKg::SamplePathRef + 4 * z, ++pathCount);
            }
            body.insert(body.end(), e.bytes, e.bytes + nimboKg::Size);
        }
        body.push_back(p->hdr.dravoPresent ? 1 : 0);
        body.insert(body.end(), p->hdr.dravo, p->hdr.dravo + akaiHdr::DravoSize);
        body.insert(body.end(), {p->mute, p->solo, p->tmMute, 0});
        PutU32(body, pathCount);
        body.insert(body.end(), pathTable.begin(), pathTable.end());
        out.insert(out.end(), {'N', 'I', 'M', 'B'});
        // The length leaves out the tag and itself: two keygroups without paths give 4 + 4 + 2 x
        // 141 + 1 + 17 + 4 + 4 = 316.
        PutU32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that it runs even after a short write; buffered bytes may fail only
    // when they are flushed there.
    return (std::fclose(f) == 0 && ok) ? 1 : 0;
}
