/*
 * Prints typed values found at an address in the running process. The handler checks type, address
 * and count, copies the whole range into its own buffer through a system call and formats from
 * that copy, so a bad address becomes a failed line. As the copy is complete before formatting
 * starts, a failure prints no partial output.
 */
#include "platform/base/nimbo/MemoryStatements.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/objects/ROCParam.h"
#include "platform/base/nimbo/NimboInterpreter.h"

namespace {

// Enough for every buffer a script looks at, small enough to refuse a count
// that is plainly wrong before anything is allocated.
constexpr int64_t kMostValues = int64_t(1) << 24;

// bytes is both the width of a value and the step to the next one; real selects float formatting
// over sign-extended integers.
struct PeekType {
    const char* name;
    size_t bytes;
    bool real;
};
constexpr PeekType kTypes[] = {{"i8", 1, false}, {"i16", 2, false}, {"i24", 3, false}, {"i32", 4, false}, {"f32", 4, true}};

// Reads length bytes at address of this very process through the kernel, so
// that an unmapped address fails the call instead of the process.
bool ReadOwnMemory(uint64_t address, void* into, size_t length) {
    size_t done = 0;
    // The call may copy less than was asked, so the loop asks for the rest from where it stopped.
    // Zero or an error ends it with false, and the target may then be partly filled.
    while (done < length) {
        iovec local{static_cast<char*>(into) + done, length - done};
        iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address + done)), length - done};
        ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Value(const PeekType& type, const uint8_t* p) {
    char text[32];
    if (type.real) {
        float f;
        // memcpy is used because p need not be aligned for a float.
        std::memcpy(&f, p, sizeof f);
        // Nine significant digits tell any two floats apart; 0.1f prints as 0.100000001.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
        return text;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < type.bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    // Moves the value's sign bit to bit 31 so that the shift back spreads it. For i8 the shift is
    // 24: 0x80 becomes 0x80000000 and comes back as -128. For i32 it is 0.
    unsigned shift = 32 - 8 * static_cast<unsigned>(type.bytes);
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<int32_t>(v << shift) >> shift));
    return text;
}

bool Peek(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    const ScriptToken& name = cursor.Next();
    const PeekType* type = nullptr;
    for (const PeekType& t : kTypes)
        if (name.kind == ScriptToken::Word && name.text == t.name) type = &t;
    if (!type) {
        nimbo.Fail("peek needs a type: i8, i16, i24, i32 or f32");
        return false;
    }
    ROCParam* address = nimbo.Evaluate(cursor);
    if (!address) return false;
    ROCParam* count = nimbo.Evaluate(cursor);
    if (!count) {
        // address already belongs to this function, so this exit has to release it too.
        deleteROCParam(address);
        return false;
    }
    bool numbers = address->IsType(ROC_INT) && count->IsType(ROC_INT);
    uint64_t at = static_cast<uint64_t>(address->Long());
    int64_t n = count->Long();
    deleteROCParam(address);
    deleteROCParam(count);
    if (!numbers) {
        nimbo.Fail("peek needs an integer address and count");
        return false;
    }
    // Checked before the multiplication and the allocation; at four bytes a value the limit keeps
    // the buffer to 64 MiB.
    if (n < 0 || n > kMostValues) {
        nimbo.Fail("peek count out of range: " + std::to_string(n));
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * type->bytes);
    // An empty range skips the read, so a count of 0 succeeds at any address, even 0, and prints
    // an empty line.
    if (!bytes.empty() && (at == 0 || !ReadOwnMemory(at, bytes.data(), bytes.size()))) {
        char where[32];
        std::snprintf(where, sizeof where, "0x%llx", static_cast<unsigned long long>(at));
        nimbo.Fail("cannot read " + std::to_string(bytes.size()) + " bytes at " + where);
        return false;
    }
    std::string line;
    for (int64_t i = 0; i < n; ++i) {
        if (i) line += " ";
        line += Value(*type, &bytes[static_cast<size_t>(i) * type->bytes]);
    }
    nimbo.Out() << line << "\n";
    return true;
}

}  // namespace

void AddMemoryStatements(NimboInterpreter& nimbo) { nimbo.AddStatement("peek", &Peek); }
