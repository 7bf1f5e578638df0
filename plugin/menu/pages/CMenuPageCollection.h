#pragma once
#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/PtrArray.h"
#include "plugin/model/displays/ModulePages.h"

class CMenuPage;
class WordStream;

// A module's menu pages: found by id, read from and written to the module's
// menu page file (KMP). While a file is being loaded the collection keeps
// its stream, from which the pages read their bodies.
class CMenuPageCollection : public CPersistent, public ModulePages {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuPageCollection;
  static constexpr uint32_t kMagic = 0x00504D4B;  // "KMP" and a zero byte
  static constexpr uint32_t kVersion = 0x01000000;
  static constexpr int32_t kLastPageId = 0xFFFF;

  CMenuPageCollection() = default;
  ~CMenuPageCollection() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  // Inside another stream: the chunk list, the page count and each page as
  // a typed object (pages only).
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  // Keeps a module (or none) as owner; any other object changes nothing.
  void SetOwner(CPersistent* owner) override;

  bool LoadFile(const Variant& path, CModule* module) override;
  bool SaveFile(const Variant& path) override;
  int PageIndex(const void* page) const override { return Pages.Find(page); }

  CMenuPage* FindPage(int32_t id) const;
  int32_t PageCount() const { return Pages.GetCount(); }
  CMenuPage* PageAt(int32_t index) const;
  // Appends a page that the collection owns from then on.
  void AddPage(CMenuPage* page);
  WordStream* PageFile() const { return pageFile_; }
  void CloseFile();

  // The page collection of a module; null without one.
  static CMenuPageCollection* Of(const CModule* module);
  static CPersistent* Create();

  PtrArray Pages{1};
  CModule* OwnerModule = nullptr;

 private:
  void DeletePages();

  WordStream* pageFile_ = nullptr;
};
