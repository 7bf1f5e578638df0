/*
 * Collects output in a temporary file next to the target and swaps it in by renaming. The
 * constructor opens the temporary, WriteBytes appends and remembers a failure in failed_, and
 * Close either renames or deletes. Destruction also commits, so abandoning a write takes Discard.
 */
#include "platform/riff/RiffFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// Mode bits a newly created file gets (mkstemp makes it private to the user).
mode_t NewFileMode(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    // umask reads the mask only by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new empty temporary file beside target, opened for writing.
std::FILE* OpenBeside(const std::string& target, std::string& temporary) {
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".tmp-XXXXXX";
    // sizeof counts the closing zero byte, which mkstemp needs.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    temporary.assign(name.data());
    fchmod(fd, NewFileMode(target));
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temporary.c_str());
        temporary.clear();
    }
    return f;
}

}  // namespace

RiffFile::RiffFile(const char* path, bool bigEndian) : bigEndian_(bigEndian) {
    if (!path || !*path) return;
    target_ = path;
    file_ = OpenBeside(target_, temporary_);
}

RiffFile::~RiffFile() { Close(); }

bool RiffFile::WriteBytes(const void* data, size_t length) {
    if (!file_ || failed_) return false;
    if (length && std::fwrite(data, 1, length, file_) != length) failed_ = true;
    return !failed_;
}

bool RiffFile::Close() {
    if (!file_) return false;
    // Data must reach the disk before the rename exposes it under the target's name.
    bool ok = !failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) unlink(temporary_.c_str());
    temporary_.clear();
    return ok;
}

void RiffFile::Discard() {
    failed_ = true;
    Close();
}
