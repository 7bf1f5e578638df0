#pragma once
#include <string>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/script/ScriptClass.h"

// The base of every script class that wraps a persistent core object: saving
// the object to a file and its object type id.
class PepKivoBase : public ScriptClass<PepKivoBase, PepDLLDispatch, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  // The core object, or null when there is none (or it is not persistent).
  CPersistent* Persistent() const { return dynamic_cast<CPersistent*>(GetObject()); }

  int Save(ROCParams* args, ROCParam** result);
  int ClassID(ROCParams* args, ROCParam** result);

  // The path of "FilePath" as the host's file string joins it again.
  static std::string JoinedPath(const char* path);

 protected:
  // Checks "FilePath" and opens it for writing; writer puts the object in.
  int SaveWith(ROCParams* args, ROCParam** result, const char* label, bool typed);
};
