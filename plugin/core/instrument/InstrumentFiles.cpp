// The instrument's device file operations: searches into its search lists,
// copies between PC files and instrument files, volume values, folders,
// deletion and formatting, each reporting progress from start to stop.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/core/streams/FileReplacement.h"
#include "plugin/core/instrument/FindEntry.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/instrument/PipeClient.h"
#include "plugin/core/instrument/Progress.h"

namespace {

constexpr uint32_t kBlockBytes = 4096;
constexpr uint32_t kSearchEntries = 10;
// FindFirst and FindNext are told the room in bytes, while Find sizes its vector in entries. Both
// come from kSearchEntries, so the room cannot exceed the buffer when the count is changed here.
constexpr uint32_t kSearchRoom = kSearchEntries * sizeof(FindEntry);  // 2760 bytes
constexpr uint32_t kFolderAttribute = 16;
constexpr int32_t kFormatMaximum = 100;
// The longest path the instrument's drives hold (its name field less the
// terminator); a recursive search does not descend past it.
constexpr size_t kLongestDevicePath = FindEntry::kNameBytes - 1;

// Turns a report of done and total into a percentage: 5 of 20 shows 25. The product is taken in 64
// bits because a large done times 100 would overflow 32: 0xFFFFFFF0 of 0xFFFFFFFF gives 99. A
// total of 0 is dropped before the division.
void FormatProgress(void* target, uint32_t done, uint32_t total) {
    if (total == 0) return;
    ProgressSet(static_cast<const ROCParam*>(target), static_cast<int32_t>(uint64_t{done} * 100 / total));
}

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

// Appends the matches to whatever the list already holds and returns how many this call added, or
// -1. On failure the entries appended so far stay in the list, so a caller that gets -1 may still
// hold partial results.
int32_t CInstrument::Find(SearchList& list, const char* folder, const char* pattern, const ROCParam* target,
                          const char* prefix, uint32_t attributes) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return -1;
    ProgressScope progress(target, folder, 0);
    std::vector<FindEntry> entries(kSearchEntries);
    // The attributes are 16 from FindFolder and 0 from FindFiles, while the last argument is the
    // folder bit for both, so this one value decides between folders and files.
    int32_t n = pipe->FindFirst(entries.data(), kSearchRoom, folder, pattern, attributes, kFolderAttribute);
    int32_t appended = 0;
    while (n > 0) {
        for (int32_t i = 0; i < n; ++i) {
            std::string name = prefix ? std::string(prefix) + entries[i].name : std::string(entries[i].name);
            if (!list.Append(std::move(name), entries[i].size)) return -1;
            ++appended;
        }
        // The next batch overwrites the same vector, which is why the names were copied into the
        // list first. With 23 matches the batches are 10, 10 and 3; a count of 0 ends the loop
        // normally and a negative one means failure.
        n = pipe->FindNext(entries.data(), kSearchRoom);
    }
    return n < 0 ? -1 : appended;
}

int32_t CInstrument::FindFolder(SearchList& list, const char* folder, const char* pattern,
                                const ROCParam* target) {
    return Find(list, folder, pattern, target, nullptr, kFolderAttribute);
}

int32_t CInstrument::FindFiles(SearchList& list, const char* folder, const char* pattern, const ROCParam* target,
                               const char* prefix) {
    return Find(list, folder, pattern, target, prefix, 0);
}

// Lists a folder's own files first, then descends into its subfolders in reply order. The folder
// must end in a slash, since names are joined straight onto it. Failed searches are not reported:
// they add what they found, and the result is the count of the whole list, including entries it
// held before the call.
uint32_t CInstrument::FindFilesRecursive(SearchList& list, const char* folder, const char* pattern,
                                         const ROCParam* target, const char* prefix) {
    ProgressScope progress(target, folder, 0);
    FindFiles(list, folder, pattern, target, prefix);
    // The folder names go into a list of their own, so they don't mix with the results. This
    // search also finishes before any descent; FindNext takes nothing that would tell one search
    // from another.
    SearchList folders;
    FindFolder(folders, folder, "*", target);
    for (uint32_t i = 0; i < folders.Count(); ++i) {
        const std::string& name = folders.At(i)->name;
        // The dot entries are the folder itself and its parent: entering them never ends.
        if (IsDotName(name)) continue;
        const std::string sub = std::string(folder) + name + "/";
        // Each level adds at least a slash to the path, so this limit also bounds the depth of the
        // recursion.
        if (sub.size() > kLongestDevicePath) continue;
        // The prefix grows with the path but leaves out the starting folder: from /IF/Top/, a file
        // c.kpf in Sub is listed as Sub/c.kpf.
        const std::string subPrefix = std::string(prefix ? prefix : "") + name + "/";
        FindFilesRecursive(list, sub.c_str(), pattern, target, subPrefix.c_str());
    }
    return list.Count();
}

bool CInstrument::CopyFileToPC(const char* kivoPath, const char* pcPath, int64_t size, const ROCParam* target) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return false;
    const char* slash = std::strrchr(kivoPath, '/');
    // A negative size means the caller doesn't know it. The path is split after its last slash, so
    // /IF/copy.bin is searched as copy.bin in /IF/. The size serves only the progress display; the
    // read loop goes on until the instrument delivers nothing.
    if (size < 0 && slash) {
        const std::string folder(kivoPath, slash + 1);
        SearchList found;
        FindFiles(found, folder.c_str(), slash + 1, nullptr, nullptr);
        if (found.Count()) size = found.At(0)->size;
    }
    ProgressScope progress(target, kivoPath, static_cast<int32_t>(size));
    // The instrument file opens first, so that a missing one leaves an
    // existing PC file as it was.
    const int32_t handle = pipe->OpenRead(kivoPath);
    if (handle == 0 || handle == -1) return false;
    // Written beside an existing PC file and put in its place only once whole.
    FileReplacement file(wxString::FromUTF8(pcPath));
    // From here on the instrument file is open, so each way out has to close it.
    if (!file.IsOpen()) {
        pipe->CloseRead(static_cast<uint32_t>(handle));
        return false;
    }
    std::vector<char> block(kBlockBytes);
    bool complete = true;
    int64_t total = 0;
    for (;;) {
        bool replied = false;
        uint32_t n = pipe->Read(static_cast<uint32_t>(handle), block.data(), kBlockBytes, &replied);
        if (n == 0) {
            complete = replied;  // a delivery of nothing is the end; no reply is a loss
            break;
        }
        total += n;
        progress.Set(static_cast<int32_t>(total));
        if (!file.WriteBytes(block.data(), n)) {
            complete = false;
            break;
        }
    }
    pipe->CloseRead(static_cast<uint32_t>(handle));
    // Commit is reached only after a whole copy; a lost reply or failed write skips it, and the
    // existing PC file stays as it was.
    return complete && file.Commit();
}

// Opens the PC file before asking the instrument for anything, so a missing source sends no
// request and creates nothing there.
bool CInstrument::CopyFileToKivo(const char* pcPath, const char* kivoPath, const ROCParam* target) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return false;
    std::FILE* file = std::fopen(pcPath, "rb");
    if (!file) return false;
    const int32_t handle = pipe->OpenWrite(kivoPath);
    if (handle == 0 || handle == -1) {
        std::fclose(file);
        return false;
    }
    std::error_code ec;
    const uintmax_t bytes = std::filesystem::file_size(pcPath, ec);
    // The size is only the progress maximum; if it can't be read, the copy still runs with a
    // maximum of 0.
    const int32_t size = ec ? 0 : static_cast<int32_t>(bytes);
    bool complete = true;
    {
        ProgressScope progress(target, pcPath, size);
        std::vector<char> block(kBlockBytes);
        int64_t total = 0;
        for (;;) {
            const size_t n = std::fread(block.data(), 1, kBlockBytes, file);
            if (n == 0) {
                complete = !std::ferror(file);  // a read error is not the end of the file
                break;
            }
            total += static_cast<int64_t>(n);
            progress.Set(static_cast<int32_t>(total));
            // Fewer bytes taken than offered counts as failure; the rest of the block is not sent
            // again.
            if (pipe->Write(static_cast<uint32_t>(handle), block.data(), static_cast<uint32_t>(n)) !=
                static_cast<int32_t>(n)) {
                complete = false;
                break;
            }
        }
        // Without the close reply the instrument may not have kept the file.
        if (pipe->CloseWrite(static_cast<uint32_t>(handle)) != 0) complete = false;
    }
    std::fclose(file);
    return complete;
}

// Returns 0 without a client and -1 when a request fails. The volume must be selected before its
// record is asked for, and the word must be 0 to 3. The unsigned word widens to 64 bits, so
// 0xF0000000 stays positive and distinct from -1.
int64_t CInstrument::VolumeWord(const char* path, const ROCParam* target, int word) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return 0;
    ProgressScope progress(target, path, 0);
    uint32_t record[4] = {};
    if (pipe->SelectVolume(path) != 0 || pipe->VolumeInfo(record) != 0) return -1;
    return record[word];
}

int64_t CInstrument::VolumeSize(const char* path, const ROCParam* target) { return VolumeWord(path, target, 1); }

int64_t CInstrument::VolumeAvailableSize(const char* path, const ROCParam* target) {
    return VolumeWord(path, target, 2);
}

int64_t CInstrument::VolumeStatus(const char* path, const ROCParam* target) { return VolumeWord(path, target, 3); }

bool CInstrument::CreateDir(const char* path, const ROCParam* target) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return false;
    ProgressScope progress(target, path, 0);
    return pipe->MakeDir(path) == 0;
}

bool CInstrument::DeleteDir(const char* path, const ROCParam* target) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return false;
    ProgressScope progress(target, path, 0);
    return pipe->RemoveDir(path) == 0;
}

bool CInstrument::DeleteDeviceFile(const char* path, const ROCParam* target) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return false;
    ProgressScope progress(target, path, 0);
    return pipe->DeleteFile(path) == 0;
}

bool CInstrument::FormatVolume(const char* path, const ROCParam* target) {
    CPipeClient* pipe = PipeClient();
    if (!pipe) return false;
    ProgressScope progress(target, path, kFormatMaximum);
    // The callback context is a plain void pointer, hence the const_cast; FormatProgress puts the
    // const back and does not modify the target.
    return pipe->Format(path, FormatProgress, const_cast<ROCParam*>(target)) == 0;
}
