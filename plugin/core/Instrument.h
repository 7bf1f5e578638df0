// One attached instrument as the plug-in keeps it. Making one opens nothing:
// every instrument starts closed and chooses its device only when opened.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/RIOObject.h"
#include "plugin/core/SearchResult.h"

class CPipeClient;
class ROCParam;

class CInstrument : public RIOObject {
 public:
  static constexpr int kSearchLists = 10;

  CInstrument();
  ~CInstrument() override;

  const char* GetTypeName() const override { return "CInstrument"; }
  const char* GetTempDispatchName() const override { return "PepKivo"; }

  // The file-and-flash client, made and deleted with the connection; null
  // while the instrument is closed.
  CPipeClient* PipeClient() const { return pipe_.get(); }
  void SetPipeClient(std::unique_ptr<CPipeClient> client);

  // Search list 0 to 9 (the scripts' SearchIndex); null outside that range.
  SearchList* Searches(int index) { return index >= 0 && index < kSearchLists ? &searches_[index] : nullptr; }

  // Device file operations with progress (InstrumentFiles.cpp). Instrument
  // paths are the instrument's own (/IF, /CF); folder paths end with "/".
  // Without a file-and-flash client each answers at once, without progress.
  int32_t FindFolder(SearchList& list, const char* folder, const char* pattern, const ROCParam* target);
  int32_t FindFiles(SearchList& list, const char* folder, const char* pattern, const ROCParam* target,
                    const char* prefix);
  uint32_t FindFilesRecursive(SearchList& list, const char* folder, const char* pattern,
                              const ROCParam* target, const char* prefix);
  bool CopyFileToPC(const char* kivoPath, const char* pcPath, int64_t size, const ROCParam* target);
  bool CopyFileToKivo(const char* pcPath, const char* kivoPath, const ROCParam* target);
  // Sizes in bytes as the instrument reports them; -1 when it did not answer.
  int64_t VolumeSize(const char* path, const ROCParam* target);
  int64_t VolumeAvailableSize(const char* path, const ROCParam* target);
  int64_t VolumeStatus(const char* path, const ROCParam* target);
  bool CreateDir(const char* path, const ROCParam* target);
  bool DeleteDir(const char* path, const ROCParam* target);
  bool DeleteDeviceFile(const char* path, const ROCParam* target);
  bool FormatVolume(const char* path, const ROCParam* target);

 private:
  int32_t Find(SearchList& list, const char* folder, const char* pattern, const ROCParam* target,
               const char* prefix, uint32_t attributes);
  int64_t VolumeWord(const char* path, const ROCParam* target, int word);

  std::unique_ptr<CPipeClient> pipe_;
  SearchList searches_[kSearchLists];
};
