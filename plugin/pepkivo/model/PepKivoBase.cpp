/*
 * Saves the core object behind a wrapper to a file named by a script, and answers its object type.
 * Save and the device's version both go through SaveWith, which rebuilds the path, writes to a
 * replacement file and commits it at the end. A missing object or a file that does not open
 * answers false rather than raising an error.
 */
#include "plugin/pepkivo/model/PepKivoBase.h"

#include "platform/base/services/FileString.h"
#include "plugin/core/streams/FileReplacement.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

void PepKivoBase::SetUp() {
  static const ScriptMethod<PepKivoBase> methods[] = {
      {"Save", &PepKivoBase::Save},
      {"ClassID", &PepKivoBase::ClassID},
  };
  SetUpScriptClass<PepKivoBase>("PepKivoBase", "PepKBasic", methods);
}

std::string PepKivoBase::JoinedPath(const char* path) {
  FileString parts(path);
  std::string joined;
  // With drive c and folder \data the text ahead of the file name is c:\data/, with a drive alone
  // c:/, and with neither it is empty, so a bare file name gets no slash in front.
  if (!parts.Drive().empty()) joined += parts.Drive() + ":";
  if (!parts.Folder().empty()) {
    joined += parts.Folder();
    if (joined.back() != '/' && joined.back() != '\\') joined += "/";
  } else if (!parts.Drive().empty()) {
    joined += "/";
  }
  parts.GetFile(joined);
  return joined;
}

int PepKivoBase::SaveWith(ROCParams* args, ROCParam** result, const char* label, bool typed) {
  ROCParam* path = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, label, "FilePath", ROC_STRING, 1, &path)) return error;
  CPersistent* object = Persistent();
  if (!object) return Answer(result, false);
  // A write that fails answers false and leaves an older file as it was.
  FileReplacement file(wxString::FromUTF8(JoinedPath(path->String()).c_str()));
  if (!file.IsOpen()) return Answer(result, false);
  // The two forms differ in the file: the untyped one lacks the type id, so its reader must know
  // the class beforehand.
  if (typed)
    WriteObject(file.Stream(), object);
  else
    object->Write(file.Stream());
  return Answer(result, file.Commit());
}

int PepKivoBase::Save(ROCParams* args, ROCParam** result) { return SaveWith(args, result, "PepKivoBase::Save", true); }

int PepKivoBase::ClassID(ROCParams*, ROCParam** result) {
  CPersistent* object = Persistent();
  return AnswerLong(result, object ? static_cast<long>(object->GetObjectType()) : 0);
}
