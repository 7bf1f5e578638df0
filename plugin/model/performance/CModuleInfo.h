#pragma once
#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"

// The header that names a module inside performance, preset and menu page
// files: its type word, name and key. Modules embed one.
class CModuleInfo : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = 34;
  static constexpr uint32_t kCategoryMask = 0xFF;
  // The module is stored inside the performance file, not in a file of its own.
  static constexpr uint32_t kPersistent = 1u << 28;

  CModuleInfo();

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoModuleInfo"; }

  void WriteFields(WordStream& stream);
  void ReadFields(WordStream& stream);

  uint32_t Category() const { return Type & kCategoryMask; }
  // The folder of the category ("" for categories without one).
  const char* CategoryFolder() const;
  // Appends category/name/file.extension to out (the file name defaults to
  // the module's name). False, with out left as it was, when the name or the
  // file name is not a safe path component: such a path must not be opened.
  bool BuildFilePath(Variant& out, const char* extension, const Variant* fileName) const;

  static CPersistent* Create();

  uint32_t Type = 0;
  Variant Name;
  Variant DisplayName;  // set on attaching, stored in no file
  UuidRef Key;
};
