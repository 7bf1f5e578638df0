#include "plugin/menu/pages/CMenuPageCollection.h"

#include <algorithm>
#include <new>
#include <vector>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileReplacement.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/files/LocalMirror.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/CModuleInfo.h"

namespace {

struct IndexEntry {
  uint32_t position;
  uint32_t pageId;
};

void* NewPage() { return CMenuPage::Create(); }

bool SameUuid(const UuidRef& a, const UuidRef& b) {
  return a.uuid[0] == b.uuid[0] && a.uuid[1] == b.uuid[1] && a.uuid[2] == b.uuid[2] && a.uuid[3] == b.uuid[3];
}

// The file's header: magic "KMP\0", major version 1, a minor version of 0 or
// less (the byte read signed).
bool IsAcceptedHeader(uint32_t magic, uint32_t version) {
  return magic == CMenuPageCollection::kMagic && (version >> 24) == 1 &&
         static_cast<int8_t>((version >> 16) & 0xFF) <= 0;
}

// Reads the index at the end of the file: the count N, N pairs {body
// position, page id} and the index length 1 + 2N. It must lie wholly after
// the information fields (which end at bodiesStart), and every body between
// the two.
bool ReadIndex(WordStream& stream, int32_t bodiesStart, std::vector<IndexEntry>* entries) {
  const int32_t length = stream.GetLength();
  if (length < bodiesStart + 2 || stream.Seek(length - 1, 0) != 0) return false;
  uint32_t indexLength = 0;
  if (stream.ReadWord(&indexLength) == 0 || indexLength % 2 == 0) return false;
  if (indexLength > static_cast<uint32_t>(length - 1 - bodiesStart)) return false;
  const int32_t countAt = length - 1 - static_cast<int32_t>(indexLength);
  uint32_t count = 0;
  if (stream.Seek(countAt, 0) != 0 || stream.ReadWord(&count) == 0) return false;
  if (count != (indexLength - 1) / 2) return false;
  entries->resize(count);
  for (IndexEntry& entry : *entries) {
    if (stream.ReadWord(&entry.position) == 0 || stream.ReadWord(&entry.pageId) == 0) return false;
    if (entry.position < static_cast<uint32_t>(bodiesStart) || entry.position >= static_cast<uint32_t>(countAt))
      return false;
  }
  return true;
}

}  // namespace

CMenuPageCollection::~CMenuPageCollection() {
  CloseFile();
  DeletePages();
}

CPersistent* CMenuPageCollection::Create() { return new (std::nothrow) CMenuPageCollection(); }

CMenuPageCollection* CMenuPageCollection::Of(const CModule* module) {
  return module != nullptr ? dynamic_cast<CMenuPageCollection*>(module->Pages) : nullptr;
}

void CMenuPageCollection::DeletePages() {
  for (int32_t i = Pages.GetCount() - 1; i >= 0; --i) PageAt(i)->Delete();
  Pages.RemoveAll();
}

CMenuPage* CMenuPageCollection::PageAt(int32_t index) const { return static_cast<CMenuPage*>(Pages.GetAt(index)); }

void CMenuPageCollection::AddPage(CMenuPage* page) {
  if (page != nullptr) Pages.Add(page);
}

CMenuPage* CMenuPageCollection::FindPage(int32_t id) const {
  for (int32_t i = 0; i < Pages.GetCount(); ++i)
    if (PageAt(i)->PageId() == id) return PageAt(i);
  return nullptr;
}

void CMenuPageCollection::SetOwner(CPersistent* owner) {
  if (owner == nullptr || owner->IsModule()) OwnerModule = static_cast<CModule*>(owner);
}

void CMenuPageCollection::CloseFile() {
  delete pageFile_;
  pageFile_ = nullptr;
}

int CMenuPageCollection::Read(WordStream& stream) {
  CPersistent::Read(stream);
  DeletePages();
  uint32_t count = 0;
  stream.ReadWord(&count);
  for (uint32_t i = 0; i < count && stream.GetWordsLeft() > 0; ++i) {
    uint32_t type = 0;
    stream.ReadWord(&type);
    if (type != kObjectTypeMenuPage) {
      ReportCoreError(kErrorSerialisation);
      break;
    }
    CPersistent* page = CMenuPage::Create();
    if (page == nullptr || Pages.Add(page) < 0) {
      if (page != nullptr) page->Delete();
      ReportCoreError(kErrorOutOfMemory);
      break;
    }
    page->Read(stream);
  }
  return 1;
}

void CMenuPageCollection::Write(WordStream& stream) {
  CPersistent::Write(stream);
  const uint32_t count = static_cast<uint32_t>(Pages.GetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < Pages.GetCount(); ++i) WriteObject(stream, PageAt(i));
}

bool CMenuPageCollection::SaveFile(const Variant& path) {
  // A path on neither drive names the file under /IF/, where the loader
  // looks first, never one in the process's working directory.
  wxString devicePath = wxString::FromUTF8(path.GetCString());
  if (!IsIFPath(devicePath) && !IsCFPath(devicePath)) devicePath = "/IF/" + devicePath;
  // Written beside the old file and put in its place only when whole: a
  // failed write answers false and leaves the old page file as it was.
  FileReplacement file(devicePath);
  if (!file.IsOpen()) return false;
  WordStream& stream = file.Stream();
  const uint32_t header[2] = {kMagic, kVersion};
  stream.WriteWords(header, 2);
  CModuleInfo empty;
  (OwnerModule != nullptr ? OwnerModule->Info : empty).WriteFields(stream);

  // Pages in ascending id order; pages that share an id in list order, so
  // that none is lost.
  std::vector<CMenuPage*> order;
  for (int32_t i = 0; i < Pages.GetCount(); ++i) order.push_back(PageAt(i));
  std::stable_sort(order.begin(), order.end(),
                   [](const CMenuPage* a, const CMenuPage* b) { return a->PageId() < b->PageId(); });
  for (CMenuPage* page : order) {
    page->FilePosition = stream.Tell();
    page->Write(stream);
  }
  const int32_t indexAt = stream.Tell();
  const uint32_t count = static_cast<uint32_t>(order.size());
  stream.WriteWord(&count);
  for (CMenuPage* page : order) {
    const uint32_t entry[2] = {static_cast<uint32_t>(page->FilePosition), static_cast<uint32_t>(page->PageId())};
    stream.WriteWords(entry, 2);
  }
  const uint32_t indexLength = static_cast<uint32_t>(stream.Tell() - indexAt);
  stream.WriteWord(&indexLength);
  return file.Commit();
}

bool CMenuPageCollection::LoadFile(const Variant& path, CModule* module) {
  OwnerModule = module;
  CloseFile();
  pageFile_ = OpenDeviceFile(wxString::FromUTF8(path.GetCString()), "rb");
  if (pageFile_ == nullptr) return false;
  WordStream& stream = *pageFile_;
  uint32_t header[2] = {};
  stream.ReadWords(header, 2);
  CModuleInfo info;
  info.ReadFields(stream);
  std::vector<IndexEntry> entries;
  if (!IsAcceptedHeader(header[0], header[1]) || module == nullptr || !SameUuid(info.Key, module->Info.Key) ||
      !ReadIndex(stream, stream.Tell(), &entries)) {
    CloseFile();
    return false;
  }
  const int32_t count = static_cast<int32_t>(entries.size());
  if (Pages.SetSize(count, true, &NewPage, &DeletePersistent) != count) {
    CloseFile();
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    CMenuPage* page = PageAt(i);
    page->FilePosition = static_cast<int32_t>(entries[i].position);
    page->PageIdWord = entries[i].pageId;
    page->Attach(module, nullptr);
  }
  for (int32_t i = 0; i < count; ++i) PageAt(i)->LoadLines();
  CloseFile();
  return true;
}
