/*
 * Adds a statement that points the host at another profile file, or back at the first one when it
 * has no argument.
 */
#include "platform/base/nimbo/ProfileStatement.h"

#include <string>

#include <wx/string.h>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/hvwindows/HostProfilePath.h"

void AddProfileStatement(NimboInterpreter& nimbo) {
  // Read once at registration and captured by value, so a bare profile returns here however many
  // switches came between.
  const wxString started = hvGetHostProfilePath();
  nimbo.AddStatement("profile", [started](NimboInterpreter& n, ScriptCursor& cursor) {
    if (cursor.AtEnd()) {
      hvSetHostProfilePath(started);
      return true;
    }
    ROCParam* file = n.Evaluate(cursor);
    if (!file) return false;
    const bool text = file->IsType(ROC_STRING) && *file->String() != '\0';
    const std::string path = file->String();
    deleteROCParam(file);
    if (!text) {
      n.Fail("profile needs a file name");
      return false;
    }
    hvSetHostProfilePath(wxString::FromUTF8(path.c_str()));
    return true;
  });
}
