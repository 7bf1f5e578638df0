#pragma once
// A preset file (magic "KPL"): the banks and presets of one preset list of
// one module. In normal mode the file is read whole into memory and closed,
// and edits change the memory image only. In open-on-demand mode only the
// table of contents is held, one bank's presets at a time are loaded, and
// every edit is written into the file at once; the stream is closed after
// each operation and reopened by the next.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/PtrArray.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/performance/CModuleInfo.h"
#include "plugin/model/presets/CPresetBank.h"

class CPreset;
class CPresetFile;
class CPerformance;
class CPresetList;
class WordStream;

// Chunk tags: four characters, the first in the lowest byte.
constexpr uint32_t ChunkTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

namespace PresetFileFormat {
constexpr uint32_t kMagic = 0x004C504Bu;  // "KPL" and a zero byte
constexpr uint32_t kVersion10 = 0x01000000u;
constexpr uint32_t kVersion11 = 0x01010000u;
constexpr uint32_t kVersion12 = 0x01020000u;
constexpr uint32_t kVersion13 = 0x01030000u;
constexpr uint32_t kTagToc = ChunkTag('k', 't', 'o', 'c');
constexpr uint32_t kTagMaster = ChunkTag('k', 'm', 'p', 's');
constexpr uint32_t kTagBank = ChunkTag('k', 'b', 'n', 'k');
constexpr uint32_t kTagPreset = ChunkTag('k', 'p', 'r', 'e');
constexpr uint32_t kTagRelative = ChunkTag('k', 'r', 'p', 's');
// A deleted chunk: its size still gives its length.
constexpr uint32_t kTagDeleted = 0x6Bu;
// Free for compaction, never reused for new data.
constexpr uint32_t kTagFree = 0xFFFFFFEEu;
constexpr int32_t kMaxMasterPresets = 8;
// Banks hold pointer arrays of a 16-bit capacity: a fixed bank count or fixed
// slot count above it marks a damaged header.
constexpr int32_t kMaxFixedCount = 65535;
// The slots that all banks of a file before version 1.3 may get together.
constexpr int64_t kMaxOldFileSlots = 262144;
}  // namespace PresetFileFormat

// The header of a preset file as read, with the reader's verdict.
struct PresetFileHeader {
  enum Result : int32_t {
    kOk = 0,
    kNotAPresetFile = 1,
    kOtherModule = 2,
    kUnsupportedVersion = 3,
    kOtherListVersion = 4,
    kHeaderTooLong = 5,
  };

  int32_t result = kOk;
  uint32_t magic = 0;
  Variant listName;
  CModuleInfo module;
  // Header words after the size word (for files without one, where the body
  // ends minus 2): the chunks start at headerSize + 2.
  int32_t headerSize = 0;
  uint32_t version = 0;
  int32_t listIndex = -1;
  uint32_t listVersion = 0;
  int32_t fixedBankCount = 0;
  int32_t fixedBankPresetCount = 0;

  // Reads the header; with an owner list the module UUID and the list
  // version must be the list's.
  bool Read(WordStream& stream, CPresetList* owner);
  // Writes the 1.3 header of the file's owner list; false without one.
  static bool Write(CPresetFile& file);
};

class CPresetFile : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypePresetFile;
  // Bits of the mode word.
  static constexpr uint32_t kReadOnly = 0x80000000u;
  static constexpr uint32_t kOpenOnDemand = 0x40000000u;

  CPresetFile();
  explicit CPresetFile(CPresetList* list);
  ~CPresetFile() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoPresetFile"; }

  void AttachToList(CPresetList* list);
  static CPresetFile* CreateForList(CPresetList* list);
  CPresetList* Owner() const { return owner_; }

  // Streams.
  WordStream* Stream() const { return stream_.get(); }
  void DeleteStream();
  void CloseStream();
  bool ReopenStream();
  WordStream* OpenStream(const char* path);

  // Files.
  WordStream* CreateFile(const char* path, bool writeTable);
  bool OpenFile(const char* path, PresetFileHeader* header);

  // Banks and presets.
  int32_t BankCount() const { return banks_.GetCount(); }
  // Bank i: the loaded bank when i is the loaded bank index, else element i.
  CPresetBank* Bank(int32_t index);
  bool AddBank(const uint32_t* name);
  bool AddBankObject(CPresetBank* bank);
  void DeleteBank(int32_t index);
  void DeletePreset(int32_t bank, int32_t slot);
  void ClearBanks();
  void SelectBank(int32_t index);
  CPreset* SelectedPreset();
  CPreset* PresetOfSelectedBank(int32_t slot);
  CPreset* SelectPreset(int32_t bank, int32_t slot);
  void SetSelectedPresetIndex(int32_t slot) { selectedPreset_ = slot; }
  // Chooses the selected bank without loading it.
  void SetSelectedBankIndex(int32_t index) { selectedBank_ = index; }
  // The instrument path the stream was opened or created by (the stream's
  // own name is the mirror's local path); empty before any.
  const std::string& DevicePathName() const { return devicePath_; }
  bool RestorePreset();
  bool StorePreset();
  bool PlayCategoryMidiFile(uint8_t flags);
  // Compaction of every preset file of a drive, with the performance that
  // shows its progress (or null). Only files that open for editing (open on
  // demand) are compacted; each is rewritten beside itself and renamed over
  // itself once whole.
  static void CompactAllOnIF(CPerformance* performance);
  static void CompactAllOnCF(CPerformance* performance);
  static void CompactFile(const char* path);
  // Compacts this file when it is writable and reopens; deletedBank >= 0
  // lowers the bank words above it. The stream is closed afterwards. True
  // when the file was rewritten whole or had nothing to compact.
  bool Compact(int32_t deletedBank);
  // Compacts every preset file of this file's drive.
  void CompactDrive();
  bool CompactWithFeedback(int32_t deletedBank);
  bool CompactChunks(int32_t deletedBank);
  // Rebuilds the file (reopened for editing for the purpose); false when it
  // has no stream, does not reopen for writing or is older than 1.3.
  bool Repair();
  // Writes the memory image as a new file (also over this file itself): one
  // master preset and every named preset, complete or as a difference to the
  // master. The file is written beside the target and renamed over it once
  // whole; on any failure the target stays as it was.
  bool ExportFile(const char* path);
  // The value that most presets (or their external preset e, e >= 0) share
  // at value index v, the first met of equal counts; false when none has one.
  bool MostCommonValue(int32_t external, int32_t index, Variant& value);
  // A preset named "MasterPreset" of the most common values.
  bool BuildMasterPreset(CPreset& master);
  // Copies count words from one position to another in blocks; false at the
  // first short read or write.
  static bool CopyWords(WordStream& stream, int32_t from, int32_t to, int32_t count);
  // The free room of the file's drive, in words; tests put their own in.
  using FreeSpaceProbe = uint32_t (*)(const char* path);
  static FreeSpaceProbe SetFreeSpaceProbe(FreeSpaceProbe probe);

  // Format operations.
  bool ReadHeader(PresetFileHeader* header);
  bool ReadToc();
  bool ReadBanks();
  bool ReadAllPresets();
  bool ReadBankChunk(CPresetBank* bank);
  bool ReadPresetAt(CPreset* preset);
  bool ReadPresetChunkBody(CPreset* preset, uint32_t tag);
  void LoadBank(int32_t index);
  void WriteToc(CPresetFile& target);
  bool WriteTocEntry(CPresetBank* bank, int32_t index, WordStream* stream);
  bool WritePresetEntry(const CPreset* preset, int32_t bank, int32_t slot, WordStream* stream);
  bool WriteBankChunk(CPresetBank* bank, int32_t index);
  bool WritePresetChunk(CPreset* preset, int32_t bank, int32_t slot, uint32_t tag, uint32_t sizeWord);
  bool WriteRelativePresetChunk(CPreset* preset, int32_t bank, int32_t slot, const CPreset* master);
  bool WritePresetToFile(CPreset* preset, int32_t bank, int32_t slot);
  uint32_t FindFreeChunk(uint32_t words);
  uint32_t ReserveSpace(uint32_t words);
  int32_t CountChunks(uint32_t tag);
  bool LocatePresetChunk(int32_t bank, int32_t slot);
  bool LocatePresetValues(int32_t bank, int32_t slot);
  // Reads the values and external presets of the slot's chunk into the
  // preset through the stream as it is (nothing while it is closed); false
  // when no chunk is found or it does not read.
  bool ReadSlotValues(int32_t bank, int32_t slot, CPreset* preset);
  void MarkBankChunksFree();
  bool RebuildBankChunks();

  uint32_t Mode() const { return mode_; }
  void SetMode(uint32_t mode) { mode_ = mode; }
  bool IsReadOnly() const { return (mode_ & kReadOnly) != 0; }
  bool IsOpenOnDemand() const { return (mode_ & kOpenOnDemand) != 0; }
  void SetOpenOnDemand(bool on) { mode_ = on ? mode_ | kOpenOnDemand : mode_ & ~kOpenOnDemand; }

  uint32_t Version() const { return version_; }
  int32_t ChunkStart() const { return chunkStart_; }
  int32_t LoadedBankIndex() const { return loadedBankIndex_; }
  int32_t SelectedBankIndex() const { return selectedBank_; }
  int32_t SelectedPresetIndex() const { return selectedPreset_; }
  int32_t MasterPresetCount() const { return masterCount_; }
  int32_t MasterPresetPosition(int32_t index) const;

  static CPersistent* Create();

  int32_t FixedBankCount = 0;
  int32_t FixedBankPresetCount = 0;

 private:
  // Visits the chunks from the chunk start: position, tag and size of each;
  // a false answer ends the walk. The walk ends at the first tag that does
  // not read, and at a chunk that would not advance or that passes the end.
  void WalkChunks(const std::function<bool(int32_t position, uint32_t tag, uint32_t size)>& visit);
  // The same from a chunk position on (never before the chunk start).
  void WalkChunksFrom(int32_t start, const std::function<bool(int32_t position, uint32_t tag, uint32_t size)>& visit);
  bool IsWritable();
  // Reads the tag and size at a position; false when no tag reads there.
  bool ReadChunkHead(int32_t position, uint32_t& tag, uint32_t& size);
  void WriteWordAt(int32_t position, uint32_t word);
  // The whole file's words; false when any read fails.
  bool ReadImage(std::vector<uint32_t>& image);
  // Writes the words beside the file and renames them over it once every
  // write succeeded; the stream is closed for the rename and reopened.
  bool ReplaceWithImage(const std::vector<uint32_t>& image);
  // Runs work over the file's words read into memory in place of the file
  // stream (one read instead of a seek per chunk); false, without running
  // it, when the words do not read. Work may edit the words: they are
  // handed back in image.
  bool WithWordsInMemory(std::vector<uint32_t>& image, const std::function<void()>& work);
  // The same over words at hand; false when they do not fit a stream.
  bool RunOverWords(std::vector<uint32_t>& image, const std::function<void()>& work);
  // Bank chunks written again (at the end or into free chunks) from the
  // preset chunks the stream holds.
  void WriteBankChunksFromPresets();
  // The same in a file's words after a compaction, appended at their end;
  // false when they could not be written.
  bool RebuildBankChunksInImage(std::vector<uint32_t>& image);
  // The table and the loaded bank read again after the file moved chunks.
  void ReloadAfterRewrite();
  void ShowCompactionStart(CPerformance* performance);
  void ShowCompactionProgress(CPerformance* performance, uint32_t total, uint32_t walked);
  // Preset header of a preset chunk at a position, into a slot preset.
  void ReadChunkHeader(int32_t position, uint32_t tag, CPreset* preset);

  int32_t chunkStart_ = 0;
  std::unique_ptr<WordStream> stream_;
  PtrArray banks_{16};
  CPresetBank loadedBank_;
  int32_t loadedBankIndex_ = -1;
  int32_t selectedBank_ = 0;
  int32_t selectedPreset_ = 0;
  uint32_t mode_ = kReadOnly;
  uint32_t version_ = 0;
  CPresetList* owner_ = nullptr;
  int32_t masterPositions_[PresetFileFormat::kMaxMasterPresets] = {};
  int32_t masterCount_ = 0;
  // Where the search for a free chunk begins (0: the chunk start).
  int32_t freeSearchStart_ = 0;
  // Set when ReserveSpace compacted the file: held positions are stale.
  bool compacted_ = false;
  // The path the stream was opened by (a drive path where one was given).
  std::string devicePath_;
  // An edit of the file's words made in the same rewrite as a compaction.
  std::function<void(std::vector<uint32_t>& image, uint32_t chunkStart)> compactionEdit_;
};
