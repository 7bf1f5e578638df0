/*
 * Reads and writes the name, key and type of a module, and builds relative file paths from them.
 * Read and Write put the CPersistent part ahead of ReadFields and WriteFields, which must keep the
 * same field order.
 */
#include "plugin/model/performance/CModuleInfo.h"

#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/model/performance/SafeFileName.h"
#include "plugin/model/parameters/ValueKinds.h"

using ValueKinds::AppendText;

CModuleInfo::CModuleInfo() {
  Name.SetCString("");
  DisplayName.SetCString("");
}

CPersistent* CModuleInfo::Create() { return new (std::nothrow) CModuleInfo(); }

void CModuleInfo::WriteFields(WordStream& stream) {
  Name.Write(stream);
  Key.Write(stream);
  stream.WriteWord(&Type);
}

void CModuleInfo::ReadFields(WordStream& stream) {
  Name.Read(stream);
  Key.Read(stream);
  stream.ReadWord(&Type);
}

int CModuleInfo::Read(WordStream& stream) {
  CPersistent::Read(stream);
  ReadFields(stream);
  return 1;
}

void CModuleInfo::Write(WordStream& stream) {
  CPersistent::Write(stream);
  WriteFields(stream);
}

const char* CModuleInfo::CategoryFolder() const {
  switch (Category()) {
    case 1: return "DEVICES";
    case 3: return "EFFECTS";
    case 5: return "TOOLS";
    case 6: return "DELAYS";
    default: return "";
  }
}

bool CModuleInfo::BuildFilePath(Variant& out, const char* extension, const Variant* fileName) const {
  const Variant& file = fileName != nullptr ? *fileName : Name;
  // Name is the folder even when another file name is given, so both are checked, and before out
  // is touched.
  if (!IsSafeFileName(Name) || !IsSafeFileName(file)) return false;
  if (!out.IsString()) out.SetCString("");
  const uint32_t category = Category();
  if (category >= 1 && category <= 6) {
    AppendText(out, CategoryFolder());
    // Categories 2 and 4 have no folder. With out empty, this test avoids a leading slash, so type
    // 2 gives Mod/Mod.KML.
    if (out.GetLength() > 0) AppendText(out, "/");
  }
  out.Concat(Name);
  AppendText(out, "/");
  out.Concat(file);
  AppendText(out, ".");
  AppendText(out, extension);
  return true;
}
