/*
 * Reads, edits and rewrites a preset file: a header, then chunks made of a tag word, a size word
 * and that many payload words. An open-on-demand file keeps bank rows in banks_ and the presets of
 * one bank in loadedBank_; other files hold their presets in memory. On-demand work reopens the
 * stream, seeks, reads or writes, and closes it again. A store writes the new chunk first and then
 * tags the old one deleted; compaction squeezes out deleted chunks in memory and replaces the
 * file. Chunk positions taken before a compaction are stale after it.
 */
#include "plugin/model/presets/CPresetFile.h"

#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/files/DeviceFiles.h"
#include "plugin/core/files/DevicePath.h"
#include "plugin/core/streams/FileReplacement.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/files/LocalMirror.h"
#include "plugin/core/files/PathBuffer.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/displays/PerformanceDisplay.h"
#include "plugin/model/presets/PresetChunkCompaction.h"
#include "plugin/model/parameters/ValueKinds.h"
#include "plugin/model/parameters/SendSuspendGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdio>
#include <new>

using namespace PresetFileFormat;
using ValueKinds::IsIntegerScalar;
using ValueKinds::IsString;

namespace {

// The cast to CPersistent before the pointer becomes untyped is undone in the same order by
// AsBank; DeletePersistent gets the same base pointer.
void* NewBank() { return static_cast<CPersistent*>(CPresetBank::Create()); }

CPresetBank* AsBank(void* element) { return static_cast<CPresetBank*>(static_cast<CPersistent*>(element)); }

uint32_t ReadU32(WordStream& stream) {
  // Starts at 0 so that a read which delivers nothing yields 0 instead of an undefined word.
  uint32_t word = 0;
  stream.ReadWord(&word);
  return word;
}

void WriteU32(WordStream& stream, uint32_t word) { stream.WriteWord(&word); }

// Both kinds carry a preset and start with a bank word and a slot word. A relative chunk stores
// differences from a master preset, a plain one the full values.
bool IsPresetTag(uint32_t tag) { return tag == kTagPreset || tag == kTagRelative; }

// Slot or table rows that a chunk of that size holds.
int32_t RowsOf(uint32_t size) { return size == 0 ? 0 : static_cast<int32_t>((size - 1) / 7); }

// Word position of slot entry (or table row) `row` of the chunk at `chunk`
// whose size word is `size`, or -1 when the row lies outside the chunk or
// past the end of the file, so that a size word the file does not back never
// sends a write beyond the file's end.
int32_t RowPosition(const WordStream& stream, int32_t chunk, uint32_t size, int32_t row) {
  // Rows are seven words long and start after the tag, the size and one leading word. With size 15
  // there are (15 - 1) / 7 = 2 rows; row 1 of a chunk at 100 starts at 100 + 3 + 7 = 110 and needs
  // a file of at least 117 words.
  if (row < 0 || row >= RowsOf(size)) return -1;
  const int64_t position = static_cast<int64_t>(chunk) + 3 + 7 * static_cast<int64_t>(row);
  return position + 7 <= stream.GetLength() ? static_cast<int32_t>(position) : -1;
}

// A negative remainder becomes 0 before the cast, which would otherwise turn it into a huge count
// and defeat the limits built on it.
uint32_t WordsLeft(WordStream& stream) { return static_cast<uint32_t>(std::max(stream.GetWordsLeft(), 0)); }

uint32_t DriveFreeSpace(const char* path) { return GetDeviceFreeSpace(wxString::FromUTF8(path)); }

CPresetFile::FreeSpaceProbe gFreeSpace = &DriveFreeSpace;

// The performance whose front panel shows a running compaction, or none.
CPerformance* gCompactionPerformance = nullptr;

// Set while a compaction rewrites files: the bank chunks it writes again go
// into the room the compaction has just freed, and never compact again from
// inside it.
bool gCompacting = false;

// Puts back the earlier value instead of false, because scopes nest: CompactAllOn holds one while
// CompactWithFeedback opens another for a single file.
struct CompactingScope {
  bool was = gCompacting;
  CompactingScope() { gCompacting = true; }
  ~CompactingScope() { gCompacting = was; }
};

constexpr const char* kCompactedNameUuid = "{B0C5D9A8-2C64-4D2A-BA01-C70F28E0C274}";
constexpr const char* kCompactionProgressUuid = "{2F763D6C-8FC2-476E-AF54-E0EA7CA6F056}";
constexpr int32_t kCompactionPage = 45;

void ShowParameter(CPerformance* performance, CParameter* parameter) {
  parameter->Send();
  parameter->RefreshDisplay();
  if (PerformanceDisplay* display = performance->MenuDisplay()) display->RequestRedraw();
}

CParameter* ProgressParameter(CPerformance* performance) {
  // A missing performance, a missing parameter and a parameter that holds no integer all end as
  // null, so callers need one check.
  CParameter* progress = performance != nullptr ? performance->OwnParameter(kCompactionProgressUuid, 0) : nullptr;
  return progress != nullptr && IsIntegerScalar(progress->Value) ? progress : nullptr;
}

// The name part of a path, without its extension.
std::string FileTitle(const std::string& path) {
  // Both slash kinds count as separators, and a name without a dot is kept whole.
  // "/IF/Sets/Lead.kpl" gives "Lead".
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// Chunks of a kind tagged deleted in a file's words.
void TagDeleted(std::vector<uint32_t>& image, uint32_t chunkStart, const std::function<bool(uint32_t, uint32_t)>& which) {
  // The matches are collected first and tagged after the walk, so the walk sees the tags
  // unchanged. The predicate gets the first payload word as its second argument, which is the bank
  // number in a preset chunk, or 0 when the chunk has no payload.
  std::vector<uint32_t> positions;
  PresetChunkCompaction::Walk(image, chunkStart, [&](uint32_t position, uint32_t tag, uint32_t size) {
    if (which(tag, size >= 1 ? image[position + 2] : 0)) positions.push_back(position);
    return true;
  });
  for (uint32_t position : positions) image[position] = kTagDeleted;
}

}  // namespace

// ---- header ----

bool PresetFileHeader::Read(WordStream& stream, CPresetList* owner) {
  // Zero marks a header that stores no size of its own; the size is then worked out from the read
  // position further down.
  headerSize = 0;
  magic = ReadU32(stream);
  uint32_t word = ReadU32(stream);
  // The second word tells two layouts apart. In the two oldest versions it is the version itself;
  // otherwise it is the header size and the version follows.
  if (magic == kMagic && word != kVersion10 && word != kVersion11) {
    headerSize = static_cast<int32_t>(word);
    version = ReadU32(stream);
  } else {
    version = word;
  }
  listName.Read(stream);
  module.ReadFields(stream);
  if (magic != kMagic) {
    result = kNotAPresetFile;
    return false;
  }
  // The key is compared only when the list belongs to a module. Without an owner a file of another
  // module is accepted, which is how CompactFile opens files it knows nothing about.
  if (owner != nullptr && owner->Owner() != nullptr) {
    const UuidRef& key = owner->Owner()->Info.Key;
    for (int i = 0; i < 4; ++i) {
      if (module.Key.uuid[i] != key.uuid[i]) {
        result = kOtherModule;
        return false;
      }
    }
  }
  // The top byte must be 1 and the next byte at most 3. So 0x01030000 passes, while 0x01040000 and
  // 0x02000000 are refused.
  if ((version >> 24) != 1 || ((version >> 16) & 0xFF) > 3) {
    result = kUnsupportedVersion;
    return false;
  }
  bool hasListVersion = false;
  if (version == kVersion10) {
    // This version keeps a list of keys and a list of objects ahead of the fixed counts. They have
    // to be parsed to reach the counts, and are then dropped. Both list lengths are cut to what
    // the remaining words could hold, so a wrong length cannot keep the loops running.
    uint32_t n = std::min(ReadU32(stream), WordsLeft(stream) / UuidRef::kWords);
    for (uint32_t i = 0; i < n; ++i) {
      UuidRef key;
      key.Read(stream);
    }
    uint32_t m = std::min(ReadU32(stream), WordsLeft(stream));
    for (uint32_t i = 0; i < m; ++i) {
      if (CPersistent* object = ReadObject(stream, 0)) object->Delete();
    }
    fixedBankCount = static_cast<int32_t>(ReadU32(stream));
    fixedBankPresetCount = static_cast<int32_t>(ReadU32(stream));
    ReadU32(stream);
  } else if (version == kVersion11 || version == kVersion12 || version == kVersion13) {
    listIndex = static_cast<int32_t>(ReadU32(stream));
    listVersion = ReadU32(stream);
    fixedBankCount = static_cast<int32_t>(ReadU32(stream));
    fixedBankPresetCount = static_cast<int32_t>(ReadU32(stream));
    if (version == kVersion11) ReadU32(stream);
    hasListVersion = true;
  }
  // Negative counts pass here on purpose: elsewhere a negative fixed count means that no count is
  // fixed.
  if (fixedBankCount > kMaxFixedCount || fixedBankPresetCount > kMaxFixedCount) {
    result = kHeaderTooLong;
    return false;
  }
  if (hasListVersion && owner != nullptr && listVersion != owner->Version()) {
    result = kOtherListVersion;
    return false;
  }
  const int32_t at = stream.Tell();
  // Sizes count from word 2, after the magic and the size word. If the fields end at word 40, the
  // size becomes 38 and the chunks start at 38 + 2 = 40.
  if (headerSize == 0) headerSize = at - 2;
  // A stored size larger than the fields read so far means further header words, which are
  // skipped. A negative result means the fields ran past the stated header, which is refused. The
  // sum is made in 64 bits because the size word can be as large as 32 bits allow.
  const int64_t skip = static_cast<int64_t>(static_cast<uint32_t>(headerSize)) + 2 - at;
  // The chunks start at header size + 2, which must stay a word position.
  if (headerSize < 0 || headerSize > INT32_MAX - 2 || skip < 0) {
    result = kHeaderTooLong;
    return false;
  }
  if (skip > 0) stream.Seek(static_cast<int32_t>(skip), 1);
  result = kOk;
  return true;
}

bool PresetFileHeader::Write(CPresetFile& file) {
  CPresetList* list = file.Owner();
  WordStream* stream = file.Stream();
  if (list == nullptr || stream == nullptr) return false;
  // A list without a module writes an empty module record and list index -1, so the header keeps
  // the same layout.
  CModuleInfo empty;
  CModuleInfo& info = list->Owner() != nullptr ? list->Owner()->Info : empty;
  const int32_t index = list->Owner() != nullptr ? list->Owner()->PresetListIndex(list) : -1;
  stream->Seek(0, 0);
  WriteU32(*stream, kMagic);
  // Counts the words from position 2 on, where the two names are the part that varies. OpenFile
  // adds 2 to this number to find the first chunk, so a field added below must be counted here as
  // well.
  WriteU32(*stream, static_cast<uint32_t>(11 + list->Name.GetStreamSize() + info.Name.GetStreamSize()));
  WriteU32(*stream, kVersion13);
  list->Name.Write(*stream);
  info.WriteFields(*stream);
  WriteU32(*stream, static_cast<uint32_t>(index));
  WriteU32(*stream, list->Version());
  WriteU32(*stream, static_cast<uint32_t>(file.FixedBankCount));
  WriteU32(*stream, static_cast<uint32_t>(file.FixedBankPresetCount));
  return true;
}

// ---- construction and streams ----

CPresetFile::CPresetFile() = default;

CPresetFile::CPresetFile(CPresetList* list) { AttachToList(list); }

CPresetFile::~CPresetFile() {
  DeleteStream();
  ClearBanks();
  loadedBank_.ClearPresets();
}

CPersistent* CPresetFile::Create() { return new (std::nothrow) CPresetFile(); }

void CPresetFile::AttachToList(CPresetList* list) {
  // The list is kept as a plain pointer and is not deleted with the file. A null list detaches the
  // file but leaves the fixed counts as they were.
  owner_ = list;
  if (list != nullptr) {
    FixedBankCount = list->FixedBankCount;
    FixedBankPresetCount = list->FixedBankPresetCount;
  }
}

CPresetFile* CPresetFile::CreateForList(CPresetList* list) {
  CPresetFile* file = static_cast<CPresetFile*>(Create());
  if (file != nullptr) file->AttachToList(list);
  return file;
}

int32_t CPresetFile::MasterPresetPosition(int32_t index) const {
  return index >= 0 && index < masterCount_ ? masterPositions_[index] : -1;
}

void CPresetFile::DeleteStream() { stream_.reset(); }

void CPresetFile::CloseStream() {
  if (stream_) stream_->Close();
}

bool CPresetFile::ReopenStream() {
  // Works for open-on-demand files alone. A file read whole into memory gets false, and IsWritable
  // therefore refuses it too.
  if (!IsOpenOnDemand() || !stream_) return false;
  return stream_->Reopen();
}

WordStream* CPresetFile::OpenStream(const char* path) {
  DeleteStream();
  devicePath_ = path != nullptr ? path : "";
  // Editing is tried first, and just for open-on-demand files. If that gives no stream the file is
  // opened for reading and marked read-only, so the flag tells callers afterwards which of the two
  // happened.
  mode_ &= ~kReadOnly;
  FileWordStream* stream = nullptr;
  if (IsOpenOnDemand()) stream = OpenDeviceFile(path, "r+b");
  if (stream == nullptr) {
    mode_ |= kReadOnly;
    stream = OpenDeviceFile(path, "rb");
  }
  // A stream object whose file did not open counts as no stream, so a null result is the single
  // sign of failure.
  if (stream != nullptr && !stream->IsOpen()) {
    delete stream;
    stream = nullptr;
  }
  stream_.reset(stream);
  return stream_.get();
}

// Asking this also reopens the stream. A caller that gets true has an open file and must call
// CloseStream when its work is finished.
bool CPresetFile::IsWritable() { return !IsReadOnly() && stream_ && ReopenStream(); }

// ---- files ----

WordStream* CPresetFile::CreateFile(const char* path, bool writeTable) {
  DeleteStream();
  ClearBanks();
  devicePath_ = path != nullptr ? path : "";
  FileWordStream* stream = OpenFileStream(path, "w+b");
  mode_ &= ~kReadOnly;
  if (stream == nullptr || !stream->IsOpen()) {
    delete stream;
    return nullptr;
  }
  // The stream has to be in place before the header is written, because PresetFileHeader::Write
  // fetches it from the file object.
  stream_.reset(stream);
  version_ = kVersion13;
  PresetFileHeader::Write(*this);
  // The header ends where the stream now stands, so this equals the stored header size plus 2 that
  // OpenFile computes later.
  chunkStart_ = stream_->Tell();
  if (writeTable) WriteToc(*this);
  stream_->Flush();
  if (stream_->IsFailed()) {
    DeleteStream();
    return nullptr;
  }
  // The new file stays open for reading and writing; a later reopen must not
  // empty it again, so it is opened once more in a mode that keeps content.
  const std::string name = stream_->GetName();
  // Remembered because the second opening does not continue where the first left off. The returned
  // stream stands at the end of what was written, and ExportFile goes on from there.
  const int32_t end = stream_->Tell();
  DeleteStream();
  FileWordStream* kept = OpenFileStream(wxString::FromUTF8(name.c_str()), "r+b");
  if (kept == nullptr || !kept->IsOpen()) {
    delete kept;
    return nullptr;
  }
  stream_.reset(kept);
  stream_->Seek(end, 0);
  return stream_.get();
}

bool CPresetFile::OpenFile(const char* path, PresetFileHeader* header) {
  DeleteStream();
  ClearBanks();
  if (OpenStream(path) == nullptr) return false;
  PresetFileHeader local;
  PresetFileHeader& record = header != nullptr ? *header : local;
  // A refused header leaves the file closed and without banks; the reason stays in the record's
  // result field for a caller that passed one.
  if (!ReadHeader(&record)) {
    DeleteStream();
    return false;
  }
  FixedBankCount = record.fixedBankCount;
  FixedBankPresetCount = record.fixedBankPresetCount;
  version_ = record.version;
  selectedBank_ = 0;
  selectedPreset_ = 0;
  chunkStart_ = record.headerSize + 2;
  ReadBanks();
  // Files before 1.3 get the full fixed number of slots in each bank, whether they are used or
  // not. The product of banks and slots is therefore limited before memory is taken, and computed
  // in 64 bits so that it cannot wrap.
  if (version_ < kVersion13 && FixedBankPresetCount > 0 &&
      static_cast<int64_t>(BankCount()) * FixedBankPresetCount > kMaxOldFileSlots) {
    record.result = PresetFileHeader::kHeaderTooLong;
    DeleteStream();
    ClearBanks();
    return false;
  }
  if (!IsOpenOnDemand()) {
    bool read = false;
    bool ran = false;
    std::vector<uint32_t> image;
    // The file is read again only when the words in memory were not read:
    // presets read twice would be added twice.
    if (!WithWordsInMemory(image, [&] {
          ran = true;
          read = ReadAllPresets();
        }) &&
        !ran)
      read = ReadAllPresets();
    if (!read) return false;
  } else if (version_ < kVersion13) {
    // On-demand access relies on the table of contents that files before 1.3 lack, so such a file
    // opens only in the mode that reads its presets into memory.
    DeleteStream();
    ClearBanks();
    return false;
  }
  // ClearBanks set the loaded index to -1, so for an on-demand file this really loads bank 0. For
  // other files it just sets the selection.
  SelectBank(0);
  selectedPreset_ = 0;
  CloseStream();
  return true;
}

bool CPresetFile::ReadHeader(PresetFileHeader* header) {
  if (!stream_) return false;
  PresetFileHeader local;
  PresetFileHeader& record = header != nullptr ? *header : local;
  // The header is read from word 0 wherever the stream stood, and afterwards the stream's position
  // has moved.
  stream_->Seek(0, 0);
  return record.Read(*stream_, owner_);
}

// ---- chunks ----

void CPresetFile::WalkChunks(const std::function<bool(int32_t, uint32_t, uint32_t)>& visit) {
  WalkChunksFrom(chunkStart_, visit);
}

void CPresetFile::WalkChunksFrom(int32_t start, const std::function<bool(int32_t, uint32_t, uint32_t)>& visit) {
  // The visitor is called with the stream on the first payload word. It may read, write or seek
  // freely, since the walk seeks to the next chunk by its own count; returning false ends the
  // walk. The start must lie on a chunk boundary, and one before the first chunk is moved up to
  // it.
  if (!stream_) return;
  int64_t position = std::max(start, chunkStart_);
  for (;;) {
    const int64_t length = stream_->GetLength();
    if (position < 0 || position >= length) return;
    stream_->Seek(static_cast<int32_t>(position), 0);
    uint32_t tag = 0;
    uint32_t size = 0;
    if (stream_->ReadWord(&tag) != 1 || stream_->ReadWord(&size) != 1) return;
    // The size excludes the two head words, so a chunk at 100 with size 15 is followed by one at
    // 117. The sum is 64 bits wide because the size word may exceed an int32_t. A chunk that
    // claims to reach past the end of the file ends the walk unvisited.
    const int64_t next = position + 2 + static_cast<int64_t>(size);
    if (next <= position || next > length) return;
    if (!visit(static_cast<int32_t>(position), tag, size)) return;
    position = next;
  }
}

bool CPresetFile::ReadChunkHead(int32_t position, uint32_t& tag, uint32_t& size) {
  // Position -1, which stands for "not stored", is refused here, so callers can pass stored
  // positions unchecked. On success the stream is left on the first payload word.
  if (!stream_ || position < 0 || position >= stream_->GetLength()) return false;
  stream_->Seek(position, 0);
  return stream_->ReadWord(&tag) == 1 && stream_->ReadWord(&size) == 1;
}

void CPresetFile::WriteWordAt(int32_t position, uint32_t word) {
  // Moves the stream; a caller that still needs its place must save it first. The caller also
  // makes sure that a stream exists.
  stream_->Seek(position, 0);
  WriteU32(*stream_, word);
}

int32_t CPresetFile::CountChunks(uint32_t tag) {
  int32_t count = 0;
  WalkChunks([&](int32_t, uint32_t t, uint32_t) {
    if (t == tag) ++count;
    return true;
  });
  return count;
}

uint32_t CPresetFile::FindFreeChunk(uint32_t words) {
  // Takes the first deleted chunk that is large enough, not the best fitting one. The answer is
  // that chunk's whole size, which may exceed the request, and the stream is left on its tag word.
  // Zero means that none was found.
  int32_t found = -1;
  uint32_t foundSize = 0;
  WalkChunksFrom(freeSearchStart_, [&](int32_t position, uint32_t tag, uint32_t size) {
    if (tag == kTagDeleted && size >= words) {
      found = position;
      foundSize = size;
      return false;
    }
    return true;
  });
  if (found < 0) return 0;
  stream_->Seek(found, 0);
  return foundSize;
}

uint32_t CPresetFile::ReserveSpace(uint32_t words) {
  // The request counts payload words without tag and size. The answer is the payload size to use,
  // with the stream on the place for the tag; 0 means there is no room. The caller must keep or
  // split a size larger than it asked for, or the chunk after it can no longer be found.
  if (!stream_) return 0;
  if (uint32_t size = FindFreeChunk(words)) return size;
  const std::string name = stream_->GetName();
  // A full drive is given the room its deleted chunks hold: this file's
  // first, then every preset file of the drive. Chunk positions held before
  // are stale afterwards; the table and the loaded bank are read again.
  if (!gCompacting && gFreeSpace(name.c_str()) < words) {
    Compact(-1);
    // Tells WritePresetToFile that the position it holds for the old chunk no longer counts.
    compacted_ = true;
    // Compact closes the stream when it is finished, so it has to be reopened before the next
    // check and before the final seek.
    if (!ReopenStream()) return 0;
    if (gFreeSpace(name.c_str()) < words) {
      CompactDrive();
      if (!ReopenStream()) return 0;
      if (gFreeSpace(name.c_str()) < words) {
        CloseStream();
        return 0;
      }
    }
  }
  stream_->Seek(0, 2);
  return words;
}

// ---- reading ----

CPresetBank* CPresetFile::Bank(int32_t index) {
  // The loaded bank stands in for its row in banks_, so callers see its presets and its current
  // file position. The test for a non-negative index keeps -1 from matching when no bank is
  // loaded.
  if (index >= 0 && index == loadedBankIndex_) return &loadedBank_;
  return AsBank(banks_.GetAt(index));
}

bool CPresetFile::ReadToc() {
  uint32_t tag = 0;
  uint32_t size = 0;
  if (!ReadChunkHead(chunkStart_, tag, size) || tag != kTagToc) return false;
  const int32_t count = static_cast<int32_t>(ReadU32(*stream_));
  // A negative count is no table; a count beyond the table's rows or the
  // words left is cut to them.
  if (count < 0) return false;
  // Takes the smallest of three limits. A count word of 10 in a chunk of size 36 gives (36 - 1) /
  // 7 = 5 rows, even if the file has more words after it.
  const int32_t rows = std::min<int64_t>({count, RowsOf(size), WordsLeft(*stream_) / 7});
  // When memory runs out part of the way, the banks are dropped altogether instead of leaving a
  // table with missing rows.
  if (banks_.SetSize(rows, true, &NewBank, &DeletePersistent) != rows) {
    banks_.SetSize(0, false, nullptr, &DeletePersistent);
    return false;
  }
  for (int32_t i = 0; i < rows; ++i) {
    CPresetBank* bank = AsBank(banks_.GetAt(i));
    bank->ReadTocEntry(*stream_);
    // The loaded bank stands for its row and keeps it in step.
    if (i == loadedBankIndex_) {
      loadedBank_.CopyNameFrom(*bank);
      loadedBank_.Flags = bank->Flags;
      loadedBank_.FilePosition = bank->FilePosition;
    }
  }
  // Master presets are looked for directly behind the table, and the first chunk with another tag
  // ends the search. Their order there gives the numbers that relative presets refer to, so
  // whatever writes such a file must put the masters in that place.
  masterCount_ = 0;
  int64_t position = static_cast<int64_t>(chunkStart_) + 2 + size;
  while (masterCount_ < kMaxMasterPresets && position < stream_->GetLength()) {
    uint32_t masterTag = 0;
    uint32_t masterSize = 0;
    if (!ReadChunkHead(static_cast<int32_t>(position), masterTag, masterSize) || masterTag != kTagMaster) break;
    masterPositions_[masterCount_++] = static_cast<int32_t>(position);
    position += 2 + static_cast<int64_t>(masterSize);
  }
  return true;
}

bool CPresetFile::ReadBanks() {
  if (!stream_ || !stream_->IsOpen()) return false;
  if (ReadToc()) return true;
  // Without a table, the bank chunks are counted to size the array. A second walk then puts each
  // header into the bank that its index word names, so the order of the chunks in the file does
  // not matter.
  const int32_t count = CountChunks(kTagBank);
  if (banks_.SetSize(count, true, &NewBank, &DeletePersistent) != count) {
    banks_.SetSize(0, false, nullptr, &DeletePersistent);
    return false;
  }
  WalkChunks([&](int32_t, uint32_t tag, uint32_t) {
    if (tag != kTagBank) return true;
    const int32_t index = static_cast<int32_t>(ReadU32(*stream_));
    if (CPresetBank* bank = Bank(index)) bank->ReadHeader(*stream_);
    return true;
  });
  return true;
}

bool CPresetFile::ReadAllPresets() {
  if (IsOpenOnDemand() || !stream_) return false;
  if (version_ < kVersion13) {
    // The older format lists no slots, so the banks first get the fixed number of them. With a
    // negative count the loop does not run.
    for (int32_t i = 0; i < BankCount() && FixedBankPresetCount >= 0; ++i) Bank(i)->SetPresetCount(FixedBankPresetCount);
    WalkChunks([&](int32_t, uint32_t tag, uint32_t) {
      if (!IsPresetTag(tag)) return true;
      const int32_t b = static_cast<int32_t>(ReadU32(*stream_));
      const int32_t p = static_cast<int32_t>(ReadU32(*stream_));
      CPresetBank* bank = Bank(b);
      // A chunk whose bank or slot does not exist is passed over, and the walk goes on with the
      // next one.
      if (bank == nullptr || p < 0 || p >= bank->PresetCount()) return true;
      if (CPreset* preset = bank->PresetAt(p)) ReadPresetChunkBody(preset, tag);
      return true;
    });
    return true;
  }
  for (int32_t i = 0; i < BankCount(); ++i) {
    CPresetBank* bank = Bank(i);
    // Reads the whole slot list before a preset is read, because ReadPresetAt moves the stream
    // away from the bank chunk. One bank chunk that cannot be read fails the whole file.
    if (!ReadBankChunk(bank)) return false;
    for (int32_t j = 0; j < bank->PresetCount(); ++j) {
      if (CPreset* preset = bank->PresetAt(j)) ReadPresetAt(preset);
    }
  }
  return true;
}

bool CPresetFile::ReadBankChunk(CPresetBank* bank) {
  uint32_t tag = 0;
  uint32_t size = 0;
  if (bank == nullptr || !ReadChunkHead(bank->FilePosition, tag, size) || tag != kTagBank) return false;
  ReadU32(*stream_);
  // A bank chunk holds one index word and seven words per slot. For 128 slots the size is 897, and
  // 897 / 7 gives 128 again because the extra word is lost in the division. The words left in the
  // file limit the count as well.
  const int32_t slots = static_cast<int32_t>(std::min<uint32_t>(size / 7, WordsLeft(*stream_) / 7));
  if (bank->SetPresetCount(slots) != slots) return false;
  for (int32_t i = 0; i < slots; ++i) {
    if (CPreset* preset = bank->PresetAt(i)) preset->ReadEntry(*stream_);
  }
  return true;
}

bool CPresetFile::ReadPresetAt(CPreset* preset) {
  uint32_t tag = 0;
  uint32_t size = 0;
  // An empty slot has position -1 and ends here. The tag is checked as well, since a position may
  // point to a chunk that has been given up.
  if (preset == nullptr || preset->FilePosition < 0 || !ReadChunkHead(preset->FilePosition, tag, size) ||
      !IsPresetTag(tag))
    return false;
  // Passes the bank and slot words; ReadPresetChunkBody expects the stream right behind them.
  ReadU32(*stream_);
  ReadU32(*stream_);
  ReadPresetChunkBody(preset, tag);
  return true;
}

bool CPresetFile::ReadPresetChunkBody(CPreset* preset, uint32_t tag) {
  if (preset == nullptr) return false;
  if (tag == kTagPreset) {
    preset->ReadWithHeader(*stream_);
    return true;
  }
  if (tag != kTagRelative) return false;
  // A relative preset is rebuilt in two layers: the master's values first, then the stored
  // differences over them. The order matters, as the differences alone do not describe a full
  // preset.
  const int32_t master = static_cast<int32_t>(ReadU32(*stream_));
  if (master < 0 || master >= masterCount_) return false;
  // The master lies elsewhere in the file, so the place of the differences is kept for the way
  // back.
  const int32_t back = stream_->Tell();
  uint32_t masterTag = 0;
  uint32_t masterSize = 0;
  const bool isMaster = ReadChunkHead(masterPositions_[master], masterTag, masterSize) && masterTag == kTagMaster;
  if (isMaster) {
    // The master's bank and slot words and its header are passed over; the preset takes its header
    // from its own chunk.
    ReadU32(*stream_);
    ReadU32(*stream_);
    CPreset::SkipHeader(*stream_);
    preset->ReadValues(*stream_);
  }
  // The stored part is read even when the master was not found, so the preset still gets its own
  // header. The result is then false.
  stream_->Seek(back, 0);
  preset->ReadDeltaWithHeader(*stream_);
  return isMaster;
}

void CPresetFile::ReadChunkHeader(int32_t position, uint32_t tag, CPreset* preset) {
  // Four words lie before the header: tag, size, bank and slot. A relative chunk has the master
  // number as a fifth.
  stream_->Seek(position + 4, 0);
  if (tag == kTagRelative) ReadU32(*stream_);
  preset->ReadHeader(*stream_);
}

void CPresetFile::LoadBank(int32_t index) {
  // Brings the rows up to date first, because the file position copied from the row below decides
  // where the bank is read.
  ReadToc();
  CPresetBank* row = AsBank(banks_.GetAt(index));
  if (row == nullptr || !stream_) return;
  // A fixed slot count wins over the number of presets in the row; a negative one means that the
  // row decides.
  const int32_t n = FixedBankPresetCount >= 0 ? FixedBankPresetCount : row->PresetCount();
  loadedBankIndex_ = index;
  loadedBank_.CopyNameFrom(*row);
  loadedBank_.Flags = row->Flags;
  loadedBank_.FilePosition = row->FilePosition;
  loadedBank_.SetPresetCount(n);
  // The slots are reused from the bank loaded before, so they are emptied here. Otherwise a slot
  // without a stored preset would show the previous bank's content.
  for (int32_t i = 0; i < loadedBank_.PresetCount(); ++i) {
    if (CPreset* preset = loadedBank_.PresetAt(i)) preset->ClearAll();
  }
  if (loadedBank_.FilePosition < 1) {
    // Word 0 belongs to the header, so a position below 1 means that the bank has no chunk. Its
    // slots are then found by going through the preset chunks and picking those with this bank's
    // number.
    WalkChunks([&](int32_t position, uint32_t tag, uint32_t) {
      if (!IsPresetTag(tag)) return true;
      const int32_t b = static_cast<int32_t>(ReadU32(*stream_));
      const int32_t p = static_cast<int32_t>(ReadU32(*stream_));
      if (b != index || p < 0 || p >= loadedBank_.PresetCount()) return true;
      if (CPreset* preset = loadedBank_.PresetAt(p)) {
        ReadChunkHeader(position, tag, preset);
        // The slot can be read later from the chunk it was found in.
        preset->FilePosition = position;
      }
      return true;
    });
    return;
  }
  if (!ReadBankChunk(&loadedBank_)) {
    // The bank chunk could not be read. The bank chunks are given up and built again from the
    // presets, which carry their own bank and slot numbers, and then the read is tried once more.
    MarkBankChunksFree();
    RebuildBankChunks();
    // RebuildBankChunks closes the stream, and the table must be read again to learn where the new
    // bank chunk lies.
    ReopenStream();
    ReadToc();
    if (CPresetBank* again = AsBank(banks_.GetAt(index))) loadedBank_.FilePosition = again->FilePosition;
    ReadBankChunk(&loadedBank_);
  }
}

// ---- selection, recall and store ----

void CPresetFile::SelectBank(int32_t index) {
  selectedBank_ = index;
  // Loading reuses loadedBank_, so a preset pointer obtained for the bank selected before must not
  // be used afterwards: its slot now holds a preset of the new bank or may be gone.
  if (IsOpenOnDemand() && index != loadedBankIndex_ && ReopenStream()) {
    LoadBank(index);
    CloseStream();
  }
}

CPreset* CPresetFile::PresetOfSelectedBank(int32_t slot) {
  CPresetBank* bank = Bank(selectedBank_);
  return bank != nullptr ? bank->PresetAt(slot) : nullptr;
}

CPreset* CPresetFile::SelectedPreset() { return PresetOfSelectedBank(selectedPreset_); }

CPreset* CPresetFile::SelectPreset(int32_t bank, int32_t slot) {
  SelectBank(bank);
  selectedPreset_ = slot;
  CPreset* preset = SelectedPreset();
  // Loading a bank brings in the slot entries, not the values. The values of a preset are read
  // when it is first selected.
  if (preset != nullptr && !preset->IsLoaded() && stream_ && ReopenStream()) {
    ReadPresetAt(preset);
    CloseStream();
  }
  return SelectedPreset();
}

bool CPresetFile::RestorePreset() {
  CPreset* preset = SelectedPreset();
  if (preset == nullptr || owner_ == nullptr) return false;
  owner_->RestorePreset(this, preset, selectedBank_, selectedPreset_);
  return true;
}

bool CPresetFile::StorePreset() {
  CPreset* preset = SelectedPreset();
  if (preset == nullptr || owner_ == nullptr) return false;
  SendSuspendGuard guard(owner_);
  CPreset& last = owner_->LastRestoredPreset;
  if (!IsReadOnly() && stream_) {
    // The new content is built in the list's last restored preset, not in the slot. When the write
    // fails, the slot still has its old file position.
    last.Assign(*preset);
    // WritePresetToFile takes this position as the old chunk and gives that chunk up once the new
    // one is written, so it must be that of the selected slot.
    last.FilePosition = preset->FilePosition;
    last.StoreFromList(owner_);
    if (!WritePresetToFile(&last, selectedBank_, selectedPreset_)) return false;
    preset->FilePosition = last.FilePosition;
  } else {
    // Without a writable file the store stays in memory. The loaded flag marks the slot as filled,
    // so that its values are not fetched from the file over the stored ones.
    preset->StoreFromList(owner_);
    preset->Category |= CPreset::kLoaded;
    last.Assign(*preset);
  }
  owner_->SetLastRestoredPosition(this, preset, selectedBank_, selectedPreset_);
  return true;
}

bool CPresetFile::PlayCategoryMidiFile(uint8_t flags) {
  if (owner_ == nullptr) return false;
  char text[48];
  // Category 5 gives "Midifileplayer/cat5.MID". The longest 32-bit number makes 32 characters and
  // the ending zero, which fits the buffer.
  std::snprintf(text, sizeof text, "Midifileplayer/cat%u.MID", owner_->LastRestoredPreset.CategoryNumber());
  Variant path;
  path.SetCString(text);
  const int32_t context = owner_->Owner() != nullptr ? owner_->Owner()->ContextID() : -1;
  // Contexts 1 to 4 are passed on as the part; other contexts, and a list without a module, use
  // -1.
  const int32_t part = context >= 1 && context <= 4 ? context : -1;
  if (CMidiEngine* engine = CMidiEngine::Global()) engine->PlayMidiFile(path, part, flags);
  return true;
}

// ---- writing ----

void CPresetFile::WriteToc(CPresetFile& target) {
  // The rows come from this file's banks but go to the target's stream at its current position.
  // The two differ during an export, where the target has no banks of its own.
  WordStream* stream = target.Stream();
  if (stream == nullptr) return;
  // A table never holds fewer rows than there are banks, so that every bank
  // written is found again on reopening.
  const int32_t count = BankCount();
  const int32_t rows = FixedBankCount < 0 ? count : std::max(FixedBankCount, count);
  WriteU32(*stream, kTagToc);
  // Seven words per row and one for the count. With 4 banks and a fixed count of 8, the table has
  // 8 rows, size 57 and count word 4, and its last 4 rows are empty.
  WriteU32(*stream, static_cast<uint32_t>(7 * static_cast<int64_t>(rows) + 1));
  WriteU32(*stream, static_cast<uint32_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    CPresetBank* bank = Bank(i);
    if (bank != nullptr)
      bank->WriteTocEntry(*stream);
    else
      CPresetBank::WriteEmptyTocEntry(*stream);
  }
  for (int32_t i = count; i < rows; ++i) CPresetBank::WriteEmptyTocEntry(*stream);
}

bool CPresetFile::WriteTocEntry(CPresetBank* bank, int32_t index, WordStream* stream) {
  WordStream* target = stream != nullptr ? stream : stream_.get();
  if (target == nullptr || index < 0) return false;
  target->Seek(chunkStart_, 0);
  const uint32_t tag = ReadU32(*target);
  const uint32_t size = ReadU32(*target);
  // The table cannot grow in place, so a row past its end is refused and nothing is written.
  if (tag != kTagToc || index >= RowsOf(size)) return false;
  target->Seek(chunkStart_ + 2, 0);
  // The bank count is written together with the row, so a bank that was added or removed is
  // counted as soon as its row changes.
  WriteU32(*target, static_cast<uint32_t>(BankCount()));
  // Rows start behind tag, size and count. Row 2 therefore lies 3 + 14 = 17 words after the start
  // of the table.
  target->Seek(chunkStart_ + 3 + 7 * index, 0);
  if (bank != nullptr)
    bank->WriteTocEntry(*target);
  else
    CPresetBank::WriteEmptyTocEntry(*target);
  return true;
}

bool CPresetFile::WritePresetEntry(const CPreset* preset, int32_t bank, int32_t slot, WordStream* stream) {
  WordStream* target = stream != nullptr ? stream : stream_.get();
  CPresetBank* owner = Bank(bank);
  // The entry lives inside the bank's chunk, so the bank must have been written before. A null
  // preset is allowed and empties the entry.
  if (target == nullptr || owner == nullptr || owner->FilePosition <= 0 || slot < 0) return false;
  target->Seek(owner->FilePosition, 0);
  const uint32_t tag = ReadU32(*target);
  const uint32_t size = ReadU32(*target);
  const int32_t entry = tag == kTagBank ? RowPosition(*target, owner->FilePosition, size, slot) : -1;
  if (entry < 0) return false;
  target->Seek(entry, 0);
  if (preset != nullptr)
    preset->WriteEntry(*target);
  else
    CPreset::WriteEmptyEntry(*target);
  return true;
}

bool CPresetFile::WriteBankChunk(CPresetBank* bank, int32_t index) {
  if (bank == nullptr || !stream_) return false;
  // A bank chunk lists every slot of the bank, also beyond the fixed count.
  const int32_t n = FixedBankPresetCount < 0 ? bank->PresetCount() : std::max(FixedBankPresetCount, bank->PresetCount());
  if (n > kMaxFixedCount) return false;
  // For 128 slots this is 897 words: the bank index and seven words per slot. ReadBankChunk gets
  // the number of slots back from this size.
  const uint32_t needed = static_cast<uint32_t>(7 * static_cast<int64_t>(n) + 1);
  uint32_t size = ReserveSpace(needed);
  if (size == 0) return false;
  const int32_t position = stream_->Tell();
  // A larger free chunk is split, so that the chunk's size counts only the
  // slots written and the rest stays a deleted chunk.
  const uint32_t rest = size - needed;
  // A split needs two words for the head of the remaining chunk. With 5 words over, the rest
  // becomes a deleted chunk of size 3. A single word cannot form a chunk, so it stays in this one
  // as padding; the slot count is still right, since the division by 7 drops it.
  if (rest >= 2) size = needed;
  // Set before the table row is written below, because the row takes its position from the bank.
  bank->FilePosition = position;
  WriteU32(*stream_, kTagBank);
  WriteU32(*stream_, size);
  WriteU32(*stream_, static_cast<uint32_t>(index));
  for (int32_t j = 0; j < n; ++j) {
    CPreset* preset = j < bank->PresetCount() ? bank->PresetAt(j) : nullptr;
    // A preset without a chunk in the file gets an empty entry, so the list does not point to
    // something that was not stored.
    if (preset != nullptr && preset->FilePosition >= 0)
      preset->WriteEntry(*stream_);
    else
      CPreset::WriteEmptyEntry(*stream_);
  }
  if (rest >= 2) {
    WriteU32(*stream_, kTagDeleted);
    WriteU32(*stream_, rest - 2);
  } else if (rest == 1) {
    WriteU32(*stream_, 0);
  }
  // The row follows the chunk, so the table names the new place once its words have been written.
  WriteTocEntry(bank, index, nullptr);
  stream_->Flush();
  return true;
}

bool CPresetFile::WritePresetChunk(CPreset* preset, int32_t bank, int32_t slot, uint32_t tag, uint32_t sizeWord) {
  if (preset == nullptr || !stream_) return false;
  const int32_t s = preset->GetStreamSize(true);
  // Zero means that the preset has no stored form. Its position is cleared too, so WriteBankChunk
  // lists the slot as empty.
  if (s == 0) {
    preset->FilePosition = -1;
    return false;
  }
  preset->FilePosition = stream_->Tell();
  WriteU32(*stream_, tag);
  // A chunk put into reserved room keeps the size of that room, even if the preset needs less; the
  // words left over stay inside the chunk and the following chunk is still found. Without reserved
  // room, the size is the preset plus its bank and slot words.
  WriteU32(*stream_, sizeWord != 0 ? sizeWord : static_cast<uint32_t>(s + 2));
  WriteU32(*stream_, static_cast<uint32_t>(bank));
  WriteU32(*stream_, static_cast<uint32_t>(slot));
  preset->WriteFull(*stream_);
  return true;
}

bool CPresetFile::WriteRelativePresetChunk(CPreset* preset, int32_t bank, int32_t slot, const CPreset* master) {
  if (preset == nullptr || !stream_) return false;
  const int32_t s = preset->GetDeltaStreamSize(true, master);
  if (s == 0) {
    preset->FilePosition = -1;
    return false;
  }
  preset->FilePosition = stream_->Tell();
  WriteU32(*stream_, kTagRelative);
  WriteU32(*stream_, static_cast<uint32_t>(s + 2));
  WriteU32(*stream_, static_cast<uint32_t>(bank));
  WriteU32(*stream_, static_cast<uint32_t>(slot));
  // The master number. ExportFile writes at most one master, the first behind the table, so it is
  // 0.
  WriteU32(*stream_, 0);
  preset->WriteDelta(*stream_, master);
  return true;
}

bool CPresetFile::WritePresetToFile(CPreset* preset, int32_t bank, int32_t slot) {
  if (preset == nullptr || !IsWritable()) return false;
  const int32_t full = preset->GetStreamSize(true);
  // Taken now because WritePresetChunk overwrites the position in the preset.
  int32_t old = preset->FilePosition;
  // An unnamed preset has no chunk form; the stored one stays as it is.
  if (full == 0) {
    CloseStream();
    return false;
  }
  compacted_ = false;
  // The two extra words are those for bank and slot.
  const uint32_t size = ReserveSpace(static_cast<uint32_t>(full + 2));
  if (size == 0) {
    CloseStream();
    return false;
  }
  if (compacted_) {
    // The chunks moved: the stored chunk of this slot is found anew, so that
    // no chunk of another preset is ever given up.
    const int32_t at = stream_->Tell();
    old = LocatePresetChunk(bank, slot) ? stream_->Tell() : -1;
    // The search moved the stream away from the reserved place, and the new chunk must go exactly
    // there.
    stream_->Seek(at, 0);
  }
  WritePresetChunk(preset, bank, slot, kTagPreset, size);
  stream_->Flush();
  // The file changes in place: the old chunk is given up only once the new
  // one is written whole, and every write is checked.
  if (stream_->IsFailed()) {
    preset->FilePosition = old;
    CloseStream();
    return false;
  }
  uint32_t tag = 0;
  uint32_t oldSize = 0;
  // The old place is tagged deleted only if it lies past the header, differs from the new one and
  // still holds a preset chunk.
  if (old > 0 && old != preset->FilePosition && ReadChunkHead(old, tag, oldSize) && IsPresetTag(tag))
    WriteWordAt(old, kTagDeleted);
  // Points the slot to the new chunk. This comes after the chunk is written and uses the position
  // that WritePresetChunk has set.
  WritePresetEntry(preset, bank, slot, nullptr);
  stream_->Flush();
  const bool written = !stream_->IsFailed();
  CloseStream();
  return written;
}

// ---- finding stored presets ----

bool CPresetFile::LocatePresetChunk(int32_t bank, int32_t slot) {
  // On success the stream is left on the tag word of the chunk, so callers take its position with
  // Tell. The bank's slot list is tried first, as it needs just a few reads.
  if (!stream_) return false;
  CPresetBank* owner = Bank(bank);
  uint32_t tag = 0;
  uint32_t size = 0;
  int32_t entry = -1;
  if (owner != nullptr && owner->FilePosition > 0 && ReadChunkHead(owner->FilePosition, tag, size) && tag == kTagBank)
    entry = RowPosition(*stream_, owner->FilePosition, size, slot);
  if (entry >= 0) {
    stream_->Seek(entry, 0);
    const int32_t position = static_cast<int32_t>(ReadU32(*stream_));
    uint32_t presetTag = 0;
    // The entry counts only if a preset chunk really starts where it points. An empty entry or an
    // outdated position leads to the search through the chunks below.
    if (position != 0 && ReadChunkHead(position, presetTag, size) && IsPresetTag(presetTag)) {
      stream_->Seek(position, 0);
      return true;
    }
  }
  int32_t found = -1;
  // Goes by the bank and slot words in the chunks themselves and stops at the first match.
  WalkChunks([&](int32_t position, uint32_t t, uint32_t) {
    if (!IsPresetTag(t)) return true;
    const int32_t b = static_cast<int32_t>(ReadU32(*stream_));
    const int32_t p = static_cast<int32_t>(ReadU32(*stream_));
    if (b != bank || p != slot) return true;
    found = position;
    return false;
  });
  if (found < 0) return false;
  stream_->Seek(found, 0);
  return true;
}

bool CPresetFile::LocatePresetValues(int32_t bank, int32_t slot) {
  if (!LocatePresetChunk(bank, slot)) return false;
  const int32_t position = stream_->Tell();
  const uint32_t tag = ReadU32(*stream_);
  if (tag == kTagPreset) {
    // For a plain preset the stream ends up on the first value. For a relative one it stays on the
    // master number, because its values cannot be read without the master.
    stream_->Seek(position + 4, 0);
    CPreset::SkipHeader(*stream_);
  } else {
    stream_->Seek(position + 4, 0);
  }
  return true;
}

bool CPresetFile::ReadSlotValues(int32_t bank, int32_t slot, CPreset* preset) {
  // Expects an open stream and does not reopen it, so the caller opens and closes the file around
  // the call.
  if (preset == nullptr || !stream_ || !stream_->IsOpen() || !LocatePresetChunk(bank, slot)) return false;
  const int32_t position = stream_->Tell();
  const uint32_t tag = ReadU32(*stream_);
  // Past tag, size, bank and slot words.
  stream_->Seek(position + 4, 0);
  // A relative chunk is read with its header, while a plain one below gives just its values and
  // leaves the preset's own header as it is.
  if (tag != kTagPreset) return ReadPresetChunkBody(preset, tag);
  CPreset::SkipHeader(*stream_);
  preset->ReadValues(*stream_);
  return true;
}

// ---- banks and presets ----

bool CPresetFile::AddBank(const uint32_t* name) {
  if (FixedBankCount >= 0 && BankCount() >= FixedBankCount) return false;
  CPresetBank* bank = static_cast<CPresetBank*>(CPresetBank::Create());
  if (bank == nullptr) return false;
  bank->SetName(name);
  if (FixedBankPresetCount > 0) bank->SetPresetCount(FixedBankPresetCount);
  const int32_t index = banks_.Add(static_cast<CPersistent*>(bank));
  // The array did not take the bank, so it is still owned here and must be deleted.
  if (index < 0) {
    bank->Delete();
    return false;
  }
  if (IsWritable()) {
    WriteBankChunk(bank, index);
    CloseStream();
  }
  return true;
}

bool CPresetFile::AddBankObject(CPresetBank* bank) {
  // The file takes over the bank only when the answer is true; after false the caller still owns
  // it. The bank is added in memory and nothing is written to the file.
  if (bank == nullptr) return false;
  if (FixedBankCount >= 0 && BankCount() >= FixedBankCount) return false;
  if (FixedBankPresetCount > 0) bank->SetPresetCount(FixedBankPresetCount);
  return banks_.Add(static_cast<CPersistent*>(bank)) >= 0;
}

void CPresetFile::ClearBanks() {
  // Comes first so that Bank no longer answers with the loaded bank once its row is gone.
  loadedBankIndex_ = -1;
  banks_.SetSize(0, false, nullptr, &DeletePersistent);
  selectedBank_ = 0;
  selectedPreset_ = 0;
}

void CPresetFile::DeleteBank(int32_t index) {
  if (index < 0 || index >= BankCount()) return;
  // The loaded bank's presets belong to the bank that goes; whatever stands
  // at its index afterwards is loaded anew.
  const int32_t selected = loadedBankIndex_;
  if (loadedBankIndex_ == index) {
    loadedBankIndex_ = -1;
    loadedBank_.ClearPresets();
  }
  int32_t remembered = loadedBankIndex_;
  // Banks above the deleted one move down. If bank 5 is loaded and bank 2 goes, the bank to load
  // again at the end is number 4.
  if (remembered > index) --remembered;
  // From here on the rows of the banks are the array's: the loaded bank's
  // row goes back into it and its presets are loaded again at the end.
  if (CPresetBank* row = AsBank(banks_.GetAt(loadedBankIndex_))) {
    row->CopyNameFrom(loadedBank_);
    row->Flags = loadedBank_.Flags;
    row->FilePosition = loadedBank_.FilePosition;
  }
  loadedBankIndex_ = -1;
  loadedBank_.ClearPresets();
  // The loaded index is -1 as well, so this clears the selection without loading anything.
  SelectBank(-1);
  if (CPresetBank* bank = AsBank(banks_.RemoveAt(index))) bank->Delete();
  if (IsWritable()) {
    // The bank's chunks go and the banks above it come down by one, in one
    // rewrite of the file beside itself.
    compactionEdit_ = [index](std::vector<uint32_t>& image, uint32_t chunkStart) {
      // The second argument is the first payload word, the bank number of a preset chunk. The
      // deleted bank's presets go, and so do the bank chunks of the whole file, which are written
      // anew by the compaction.
      TagDeleted(image, chunkStart, [index](uint32_t tag, uint32_t word) {
        return tag == kTagBank || (IsPresetTag(tag) && static_cast<int32_t>(word) == index);
      });
    };
    const bool compacted = Compact(index);
    // Cleared at once, because a later compaction of this file would otherwise run the edit again
    // and delete the bank that has taken this index.
    compactionEdit_ = nullptr;
    if (compacted && IsWritable()) {
      // The rows are written again from the banks in memory, and the row that is now one too many
      // is emptied.
      for (int32_t i = 0; i < BankCount(); ++i) WriteTocEntry(Bank(i), i, nullptr);
      WriteTocEntry(nullptr, BankCount(), nullptr);
      stream_->Flush();
      CloseStream();
    } else if (!compacted && IsWritable()) {
      // A failed rewrite left the file as it was, the bank and its chunks
      // still there: the banks are read back from its table.
      ReadToc();
      CloseStream();
      // The bank is still in the file, so the numbers have not moved and the earlier index is
      // right again.
      remembered = selected;
    }
  }
  SelectBank(remembered);
}

void CPresetFile::DeletePreset(int32_t bank, int32_t slot) {
  CPresetBank* owner = Bank(bank);
  if (owner == nullptr) return;
  if (IsWritable()) {
    // Only the tag changes, so the chunk keeps its size and a later store can reuse the room.
    if (LocatePresetChunk(bank, slot)) WriteWordAt(stream_->Tell(), kTagDeleted);
    WritePresetEntry(nullptr, bank, slot, nullptr);
    CloseStream();
  }
  if (CPreset* preset = owner->PresetAt(slot)) preset->ClearAll();
}

// ---- bank chunk maintenance ----

void CPresetFile::MarkBankChunksFree() {
  if (!stream_) return;
  WalkChunks([&](int32_t position, uint32_t tag, uint32_t) {
    // The size word stays as it is, which lets the walk continue past the chunk just given up.
    if (tag == kTagBank) WriteWordAt(position, kTagDeleted);
    return true;
  });
  stream_->Flush();
}

bool CPresetFile::RebuildBankChunks() {
  // On success the stream is closed again, so a caller that goes on reading has to reopen it.
  if (IsReadOnly() || !stream_ || !ReopenStream() || version_ < kVersion13) return false;
  WriteBankChunksFromPresets();
  CloseStream();
  return true;
}

void CPresetFile::WriteBankChunksFromPresets() {
  // The bank chunks must exist before the second pass, which fills their slot entries from the
  // preset chunks. If two chunks name the same slot, the later one in the file wins.
  for (int32_t i = 0; i < BankCount(); ++i) WriteBankChunk(Bank(i), i);
  WalkChunks([&](int32_t position, uint32_t tag, uint32_t) {
    if (!IsPresetTag(tag)) return true;
    const int32_t b = static_cast<int32_t>(ReadU32(*stream_));
    const int32_t p = static_cast<int32_t>(ReadU32(*stream_));
    // The header and the position are all that is taken from the chunk for its slot entry, so a
    // temporary preset without values is enough.
    CPreset scratch;
    ReadChunkHeader(position, tag, &scratch);
    scratch.FilePosition = position;
    WritePresetEntry(&scratch, b, p, nullptr);
    return true;
  });
}

// ---- compaction and repair ----

namespace {

// The words grow while larger chunks wait at the end: a file for which that
// memory is not there is left as it is.
bool CompactInMemory(std::vector<uint32_t>& image, uint32_t chunkStart, int32_t deletedBank,
                     const PresetChunkCompaction::Progress& progress) {
  try {
    // A failure part of the way may leave the words half moved. They are just a copy that the
    // callers then drop, and the file itself has not been touched.
    PresetChunkCompaction::Compact(image, chunkStart, deletedBank, progress);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

CPresetFile::FreeSpaceProbe CPresetFile::SetFreeSpaceProbe(FreeSpaceProbe probe) {
  // Answers the probe used before, so a caller can put it back; null selects the real drive query
  // again.
  FreeSpaceProbe was = gFreeSpace;
  gFreeSpace = probe != nullptr ? probe : &DriveFreeSpace;
  return was;
}

bool CPresetFile::CopyWords(WordStream& stream, int32_t from, int32_t to, int32_t count) {
  uint32_t block[64];
  // Blocks are copied from low to high. Moving words towards the start works even if the two
  // ranges overlap. Moving them up works with separate ranges, or when the count fits one block;
  // otherwise a block would overwrite words not yet read.
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min<int32_t>(64, count - done);
    if (stream.Seek(from + done, 0) != 0 || stream.ReadWords(block, n) != n) return false;
    if (stream.Seek(to + done, 0) != 0 || stream.WriteWords(block, n) != n) return false;
    done += n;
  }
  return true;
}

bool CPresetFile::ReadImage(std::vector<uint32_t>& image) {
  if (!stream_ || !stream_->IsOpen()) return false;
  const int32_t length = stream_->GetLength();
  if (length < chunkStart_ || stream_->Seek(0, 0) != 0) return false;
  // A file too large for memory is not read (and not rewritten).
  try {
    image.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return stream_->ReadWords(image.data(), length) == length && !stream_->IsFailed();
}

bool CPresetFile::ReplaceWithImage(const std::vector<uint32_t>& image) {
  const std::string name = stream_->GetName();
  FileReplacement file(wxString::FromUTF8(name.c_str()));
  if (!file.IsOpen()) return false;
  const int32_t n = static_cast<int32_t>(image.size());
  if (file.Stream().WriteWords(image.data(), n) != n) return false;
  // The file is closed before the new one takes its place.
  CloseStream();
  const bool replaced = file.Commit();
  // The reopen stands first so that it runs even if the replacement failed; callers expect an open
  // stream afterwards.
  return ReopenStream() && replaced;
}

bool CPresetFile::WithWordsInMemory(std::vector<uint32_t>& image, const std::function<void()>& work) {
  return ReadImage(image) && RunOverWords(image, work);
}

bool CPresetFile::RunOverWords(std::vector<uint32_t>& image, const std::function<void()>& work) {
  if (!stream_) return false;
  auto memory = std::make_unique<MemoryWordStream>();
  const int32_t n = static_cast<int32_t>(image.size());
  // Work is not started unless the memory stream took all words. OpenFile depends on this to tell
  // whether it may read the file itself.
  if (memory->WriteWords(image.data(), n) != n) return false;
  // ReserveSpace asks for the free space of the drive by the stream's name, so the copy has to
  // carry it.
  memory->SetName(stream_->GetName());
  memory->Seek(0, 0);
  // The file's stream is set aside, and for the length of the work the methods that use stream_
  // read and write the copy in memory.
  std::unique_ptr<WordStream> file = std::move(stream_);
  stream_ = std::move(memory);
  work();
  const auto* words = dynamic_cast<MemoryWordStream*>(stream_.get());
  bool taken = true;
  try {
    if (words != nullptr && words->GetBuffer() != nullptr)
      image.assign(words->GetBuffer(), words->GetBuffer() + words->GetLength());
  } catch (const std::bad_alloc&) {
    // The work was done, but its result could not be taken over. The caller must then not write
    // the words back.
    taken = false;
  }
  stream_ = std::move(file);
  return taken;
}

bool CPresetFile::RebuildBankChunksInImage(std::vector<uint32_t>& image) {
  // One free chunk at the end holds the bank chunks, so that the words grow
  // once; what the banks leave of it is cut again.
  int64_t room = 16;
  for (int32_t i = 0; i < BankCount(); ++i) {
    const int32_t slots = Bank(i) != nullptr ? Bank(i)->PresetCount() : 0;
    // A bank chunk takes two head words, the index word and seven words per slot, so 128 slots
    // need 899. A negative fixed count loses against the number of slots.
    room += 3 + 7 * static_cast<int64_t>(std::max(FixedBankPresetCount, slots));
  }
  const size_t end = image.size();
  // Stream positions are 32-bit signed words, so the grown copy must stay within that range.
  if (room > INT32_MAX - static_cast<int64_t>(end)) return false;
  try {
    image.resize(end + static_cast<size_t>(room), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image[end] = kTagDeleted;
  // The size leaves out the two head words. WriteBankChunk cuts its chunks from this free one, and
  // the rest remains a deleted chunk.
  image[end + 1] = static_cast<uint32_t>(room - 2);
  // No chunk before it is free: the search for room starts there.
  freeSearchStart_ = static_cast<int32_t>(end);
  // The callers hold a CompactingScope, which keeps ReserveSpace from starting another compaction
  // in here.
  const bool written = RunOverWords(image, [this] { WriteBankChunksFromPresets(); });
  freeSearchStart_ = 0;
  uint32_t last = 0;
  bool lastFree = false;
  PresetChunkCompaction::Walk(image, static_cast<uint32_t>(chunkStart_), [&](uint32_t position, uint32_t tag, uint32_t size) {
    last = position;
    // Overwritten for each chunk, so after the walk it speaks of the last one, and it is true only
    // if that chunk is free and ends exactly at the end of the words.
    lastFree = PresetChunkCompaction::IsFreeTag(tag) && position + 2 + static_cast<uint64_t>(size) == image.size();
    return true;
  });
  // The test against the old end makes sure that nothing but the room added above is cut off.
  if (lastFree && last >= end) image.resize(last);
  return written;
}

void CPresetFile::ReloadAfterRewrite() {
  if (!stream_ || !ReopenStream()) return;
  // The rewrite moved the chunks, so the table and the loaded bank are read again. LoadBank reuses
  // the slots, which may make earlier preset pointers invalid.
  const int32_t loaded = loadedBankIndex_;
  ReadToc();
  if (loaded >= 0) LoadBank(loaded);
}

void CPresetFile::ShowCompactionStart(CPerformance* performance) {
  if (performance == nullptr) return;
  PerformanceDisplay* display = performance->MenuDisplay();
  if (display != nullptr) display->GoToPage(kCompactionPage, 0, 0);
  CParameter* name = performance->OwnParameter(kCompactedNameUuid, 0);
  if (name != nullptr && IsString(name->Value) && stream_) {
    name->Value.SetCString(FileTitle(stream_->GetName()).c_str());
    ShowParameter(performance, name);
  }
  if (CParameter* progress = ProgressParameter(performance)) {
    // Starts the bar at its lowest value, so it does not show where an earlier run ended.
    ValueKinds::SetInteger(progress->Value, progress->RangeMin);
    ShowParameter(performance, progress);
  }
}

void CPresetFile::ShowCompactionProgress(CPerformance* performance, uint32_t total, uint32_t walked) {
  CParameter* progress = ProgressParameter(performance);
  if (progress == nullptr) return;
  // A report that changes neither the total nor the value is dropped, which saves sending and
  // redrawing the parameter for nothing.
  if (progress->RangeMax == static_cast<int32_t>(total) && progress->Value.GetValueWord() == walked) return;
  if (walked == 0) progress->RangeMin = 0;
  progress->RangeMax = static_cast<int32_t>(total);
  ValueKinds::SetInteger(progress->Value, static_cast<int32_t>(walked));
  ShowParameter(performance, progress);
}

bool CPresetFile::CompactChunks(int32_t deletedBank) {
  std::vector<uint32_t> image;
  if (!ReadImage(image)) return false;
  CPerformance* performance = gCompactionPerformance;
  return CompactInMemory(image, static_cast<uint32_t>(chunkStart_), deletedBank,
                         [&](uint32_t total, uint32_t walked) { ShowCompactionProgress(performance, total, walked); }) &&
         ReplaceWithImage(image);
}

bool CPresetFile::CompactWithFeedback(int32_t deletedBank) {
  CompactingScope compacting;
  // Kept and put back at the end, because CompactAllOn sets the performance for a whole series of
  // files and it must survive each single run.
  CPerformance* const set = gCompactionPerformance;
  if (gCompactionPerformance == nullptr && owner_ != nullptr && owner_->Owner() != nullptr)
    gCompactionPerformance = owner_->Owner()->OwnerPerformance();
  CPerformance* performance = gCompactionPerformance;
  // The panel's keys rest while the front panel shows the run.
  PerformanceDisplay* panel = performance != nullptr ? performance->MenuDisplay() : nullptr;
  const uint32_t panelWas = panel != nullptr ? panel->IsPanelEnabled() : 1;
  if (panel != nullptr) panel->SetPanelEnabled(0);
  ShowCompactionStart(performance);
  std::vector<uint32_t> image;
  bool done = ReadImage(image);
  if (done) {
    const uint32_t start = static_cast<uint32_t>(chunkStart_);
    // Runs before the test for free chunks, so that the chunks it tags deleted count in that test.
    // DeleteBank relies on this.
    if (compactionEdit_) compactionEdit_(image, start);
    // With no free chunk there is nothing to gain. The file is not rewritten, and the result is
    // still true.
    if (PresetChunkCompaction::HasFreeChunk(image, start)) {
      // The bank chunks are written anew after the presets moved.
      TagDeleted(image, start, [](uint32_t tag, uint32_t) { return tag == kTagBank; });
      const bool compacted = CompactInMemory(image, start, deletedBank, [&](uint32_t total, uint32_t walked) {
        ShowCompactionProgress(performance, total, walked);
      });
      // The bank chunks are rebuilt in the same words, so that the file is
      // written once, whole.
      done = compacted && (version_ < kVersion13 || RebuildBankChunksInImage(image)) && ReplaceWithImage(image);
      // Positions in memory are renewed only after the new words are in the file; otherwise the
      // old ones still apply.
      if (done) ReloadAfterRewrite();
    }
  }
  if (panel != nullptr) panel->SetPanelEnabled(panelWas);
  gCompactionPerformance = set;
  return done;
}

bool CPresetFile::Compact(int32_t deletedBank) {
  bool done = false;
  // The stream is closed on return, whether the run worked or not, so callers reopen it before
  // they go on.
  if (!IsReadOnly() && stream_ && ReopenStream()) {
    done = CompactWithFeedback(deletedBank);
    CloseStream();
  }
  gCompactionPerformance = nullptr;
  return done;
}

bool CPresetFile::Repair() {
  if (!stream_) return false;
  // Copied, because DeleteStream below destroys the stream that the name comes from.
  const std::string name = stream_->GetName();
  // Before 1.3 a file has no table to rebuild its banks from.
  if (version_ < kVersion13) return false;
  DeleteStream();
  const uint32_t saved = mode_;
  // Set so that OpenStream tries to open for editing, whatever mode the file had. The earlier mode
  // returns before the file is opened again.
  mode_ = kOpenOnDemand;
  bool repaired = false;
  CompactingScope compacting;
  if (OpenStream(name.c_str()) != nullptr && !IsReadOnly()) {
    std::vector<uint32_t> image;
    if (ReadImage(image)) {
      // OpenStream does not read the header, so the start found when the file was opened is used.
      const uint32_t start = static_cast<uint32_t>(chunkStart_);
      TagDeleted(image, start, [](uint32_t tag, uint32_t) { return tag == kTagBank; });
      CPerformance* performance = gCompactionPerformance;
      const bool compacted = CompactInMemory(image, start, -1, [&](uint32_t total, uint32_t walked) {
        ShowCompactionProgress(performance, total, walked);
      });
      // The bank chunks are rebuilt in the same words: the file is written
      // once, and a failed write of a bank chunk is a failed repair.
      repaired = compacted && RebuildBankChunksInImage(image) && ReplaceWithImage(image);
    }
  }
  DeleteStream();
  mode_ = saved;
  // Opens the file in its earlier mode after success and failure alike, which renews the banks and
  // positions in memory.
  OpenFile(name.c_str(), nullptr);
  return repaired;
}

void CPresetFile::CompactDrive() {
  if (!stream_) return;
  CPerformance* performance =
      owner_ != nullptr && owner_->Owner() != nullptr ? owner_->Owner()->OwnerPerformance() : nullptr;
  const DevicePath path(devicePath_.c_str());
  // The drive comes from the path the file was opened with. A path on another drive compacts
  // nothing.
  if (path.GetDrive() == DevicePath::kCompactFlash)
    CompactAllOnCF(performance);
  else if (path.GetDrive() == DevicePath::kInternalFlash)
    CompactAllOnIF(performance);
}

void CPresetFile::CompactFile(const char* path) {
  // The scratch file opens for editing: a file opened to read is never
  // rewritten.
  CPresetFile scratch;
  scratch.SetMode(kOpenOnDemand);
  if (scratch.OpenFile(path, nullptr) && !scratch.IsReadOnly() && scratch.Stream() != nullptr &&
      scratch.ReopenStream()) {
    scratch.CompactWithFeedback(-1);
    scratch.CloseStream();
  }
}

namespace {

void CompactAllOn(const char* drive, CPerformance* performance) {
  CompactingScope compacting;
  // The files are opened without a list and so have no performance of their own; this shared
  // pointer is how their progress reaches the front panel.
  gCompactionPerformance = performance;
  PathBuffer directory(drive);
  directory.WalkFiles("*.kpl", 0, [](const PathBuffer& path) { CPresetFile::CompactFile(path.Text().c_str()); });
  gCompactionPerformance = nullptr;
}

}  // namespace

void CPresetFile::CompactAllOnIF(CPerformance* performance) { CompactAllOn("/IF/", performance); }

void CPresetFile::CompactAllOnCF(CPerformance* performance) { CompactAllOn("/CF/", performance); }


// ---- export ----

bool CPresetFile::MostCommonValue(int32_t external, int32_t index, Variant& value) {
  // The list points into the presets instead of copying values, so the banks must not change until
  // the winner has been assigned at the end.
  std::vector<std::pair<const Variant*, int32_t>> seen;
  for (int32_t b = 0; b < BankCount(); ++b) {
    CPresetBank* bank = Bank(b);
    for (int32_t q = 0; bank != nullptr && q < bank->PresetCount(); ++q) {
      const CPreset* preset = bank->PresetAt(q);
      if (preset == nullptr) continue;
      // A negative external number selects the preset's own values, others the values of that
      // external preset. Presets that lack it, or have too few values, do not vote.
      const CBasicPreset* basic = external < 0 ? static_cast<const CBasicPreset*>(preset) : preset->ExternalPresetAt(external);
      if (basic == nullptr || index < 0 || index >= basic->ValueCount()) continue;
      const Variant* v = basic->ValueAt(index);
      auto match = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first->Equals(*v); });
      if (match != seen.end())
        ++match->second;
      else
        seen.emplace_back(v, 1);
    }
  }
  // No preset has a value at this index. BuildMasterPreset uses the false answer to end its loops.
  if (seen.empty()) return false;
  auto best = seen.begin();
  for (auto it = seen.begin(); it != seen.end(); ++it) {
    // The strict comparison settles a tie for the value seen first: 3, 5, 5, 3 gives 3.
    if (it->second > best->second) best = it;
  }
  value.Assign(*best->first);
  return true;
}

bool CPresetFile::BuildMasterPreset(CPreset& master) {
  if (owner_ == nullptr) return false;
  uint32_t name[kPresetNameWords] = {};
  const char text[] = "MasterPreset";
  // Packs four characters into a word, the first in the lowest byte, so "Mast" becomes 0x7473614D.
  // The twelve letters fill three of the five words and the others stay 0. A name is needed
  // because an unnamed preset has no chunk form.
  for (size_t i = 0; i + 1 < sizeof text; ++i) name[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * (i % 4));
  master.SetName(name);
  Variant value;
  // Values are added in order and without gaps, so an index in the master matches the same index
  // in the presets. The loop stops at the first index for which no preset has a value.
  for (int32_t v = 0; v < owner_->ParameterCount() && MostCommonValue(-1, v, value); ++v) master.Values().Add(value);
  const int32_t externals = owner_->ExternalListCount();
  if (master.SetExternalPresetCount(externals) != externals) return false;
  for (int32_t e = 0; e < externals; ++e) {
    CExternalPreset* target = master.ExternalPresetAt(e);
    for (int32_t v = 0; target != nullptr && MostCommonValue(e, v, value); ++v) target->Values().Add(value);
  }
  return true;
}

namespace {

// The local file a device path names, for comparing and renaming.
std::string LocalPathOf(const char* path) { return std::string(LocalMirror::MapPath(wxString::FromUTF8(path)).utf8_str()); }

bool SameFileName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed because tolower is undefined for negative values, which a plain
           // char can have.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool CPresetFile::ExportFile(const char* path) {
  if (owner_ == nullptr || path == nullptr || *path == 0) return false;
  const std::string target = LocalPathOf(path);
  // The new file is written beside the target under its "~" name.
  std::string scratchPath = path;
  // "Lead.kpl" is written as "Lead.kp~". A path that already ends in "~" gets one more, so the
  // scratch name differs from the target.
  if (scratchPath.back() == '~')
    scratchPath += '~';
  else
    scratchPath.back() = '~';
  const bool self = !devicePath_.empty() && SameFileName(LocalPathOf(devicePath_.c_str()), target);
  // An open-on-demand file holds one bank's presets: written over itself it
  // would keep none.
  if (self && IsOpenOnDemand()) return false;
  // Nor is this file itself ever the scratch file the export empties first.
  if (!devicePath_.empty() && SameFileName(LocalPathOf(devicePath_.c_str()), LocalPathOf(scratchPath.c_str())))
    return false;

  // Positions in memory change to the new file's only when it replaced the
  // target; a failed export gives them back.
  std::vector<std::pair<int32_t*, int32_t>> positions;
  // The export writes this file's own bank and preset objects into the new file, and the write
  // methods set new positions in them. The old ones are therefore noted together with their
  // addresses; no bank or preset may be added or removed until they are settled.
  for (int32_t b = 0; b < BankCount(); ++b) {
    CPresetBank* bank = Bank(b);
    if (bank == nullptr) continue;
    positions.emplace_back(&bank->FilePosition, bank->FilePosition);
    for (int32_t q = 0; q < bank->PresetCount(); ++q) {
      if (CPreset* preset = bank->PresetAt(q)) positions.emplace_back(&preset->FilePosition, preset->FilePosition);
    }
  }
  const auto restore = [&] {
    for (auto& [at, was] : positions) *at = was;
  };

  CPresetFile out(owner_);
  // No table yet: it would be written from the new file's own banks, and that file has none.
  bool written = out.CreateFile(scratchPath.c_str(), false) != nullptr;
  WordStream* stream = out.Stream();
  if (written) {
    const int32_t tocAt = stream->Tell();
    // This first table keeps the room, as the bank positions are not known yet. The second one has
    // the same number of rows and fits over it exactly.
    WriteToc(out);
    CPreset master;
    const CPreset* masters[1] = {&master};
    int32_t masterCount = 0;
    if (!IsOpenOnDemand()) {
      // Has to follow the table directly, since ReadToc looks for masters there. Bank and slot -1
      // mark a chunk that belongs to no slot.
      if (BuildMasterPreset(master) && out.WritePresetChunk(&master, -1, -1, kTagMaster, 0)) masterCount = 1;
      out.masterCount_ = masterCount;
      for (int32_t b = 0; b < BankCount(); ++b) {
        CPresetBank* bank = Bank(b);
        for (int32_t q = 0; bank != nullptr && q < bank->PresetCount(); ++q) {
          CPreset* preset = bank->PresetAt(q);
          if (preset == nullptr) continue;
          // Without a suitable master the preset is written in full.
          const CPreset* reference = preset->FindBestReference(masters, masterCount);
          if (reference != nullptr)
            out.WriteRelativePresetChunk(preset, b, q, reference);
          else
            out.WritePresetChunk(preset, b, q, kTagPreset, 0);
        }
      }
    }
    // The banks follow the presets because their slot entries contain the presets' new positions.
    for (int32_t b = 0; b < BankCount(); ++b) {
      // The scratch file's table rows are written again below in one go.
      if (!out.WriteBankChunk(Bank(b), b)) written = false;
      stream = out.Stream();
      if (stream == nullptr) break;
    }
    if (stream != nullptr && written && !stream->IsFailed()) {
      stream->Seek(tocAt, 0);
      WriteToc(out);
      stream->Flush();
    }
    // Closing is part of the check, since buffered words may fail to reach the drive as late as
    // that.
    written = written && stream != nullptr && !stream->IsFailed() && stream->Close() == 0;
  }
  out.DeleteStream();
  if (!written) {
    DeleteDeviceFile(wxString::FromUTF8(scratchPath.c_str()));
    restore();
    return false;
  }
  // One rename puts the whole new file in the target's place.
  if (self) DeleteStream();
  const bool renamed = std::rename(LocalPathOf(scratchPath.c_str()).c_str(), target.c_str()) == 0;
  if (!renamed) {
    DeleteDeviceFile(wxString::FromUTF8(scratchPath.c_str()));
    restore();
  }
  if (self) {
    // A copy is needed because OpenStream assigns devicePath_ from the pointer it is given. The
    // file is opened again even if the rename failed, as its stream was given up before.
    const std::string reopen = devicePath_;
    OpenFile(reopen.c_str(), nullptr);
  }
  return renamed;
}
