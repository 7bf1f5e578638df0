// nimbo: the command-line host. Loads plug-ins and runs a script, one
// statement a line, from a file or standard input.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <wx/init.h>

#include "platform/base/nimbo/FileWordsStatement.h"
#include "platform/base/nimbo/DataPadStatements.h"
#include "platform/base/nimbo/HostModuleStatements.h"
#include "platform/base/nimbo/InstrumentStatements.h"
#include "platform/base/nimbo/MenuStatements.h"
#include "platform/base/nimbo/MemoryStatements.h"
#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/base/nimbo/PluginStatements.h"
#include "platform/base/nimbo/ProfileStatement.h"
#include "platform/base/nimbo/ScratchStatements.h"
#include "platform/base/nimbo/ViewStatements.h"
#include "platform/hvwindows/HostProfilePath.h"

namespace {
// The 2 becomes the exit code, the same as for a script that cannot be opened.
int Usage() {
  std::cerr << "usage: nimbo [--plugin-dir DIR] [--profile FILE] [SCRIPT]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // wxWidgets' base library, set up as a host does (plug-ins start threads).
  wxInitializer wxLibrary;
  std::string pluginDir = ".";
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option given last, without its value, fails this test and falls through to the usage
    // message. The value itself is taken unchecked, even if it starts with a dash.
    if ((arg == "--plugin-dir" || arg == "--profile") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--plugin-dir")
        pluginDir = value;
      else
        hvSetHostProfilePath(wxString::FromUTF8(value.c_str()));
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return Usage();
    } else if (scriptPath.empty()) {
      // A lone - gets here too and later selects standard input.
      scriptPath = arg;
    } else {
      return Usage();
    }
  }
  int code;
  {
    // Declared after wxLibrary and in an inner block, so the interpreter is destroyed before the
    // final flush and before wxWidgets is shut down.
    NimboInterpreter nimbo(std::cout, std::cerr);
    nimbo.SetPluginDir(pluginDir);
    AddInstrumentStatements(nimbo);
    // Also sets the timer to 0, so it has to come before the script runs.
    AddPluginStatements(nimbo);
    AddHostModuleStatements(nimbo);
    AddMenuStatements(nimbo);
    AddMemoryStatements(nimbo);
    AddScratchStatements(nimbo);
    AddDataPadStatements(nimbo);
    AddViewStatements(nimbo);
    AddFileWordsStatement(nimbo);
    // Must follow the option loop, because it remembers the profile set at this moment: after
    // --profile a.ini, a bare profile statement goes back to a.ini.
    AddProfileStatement(nimbo);
    if (scriptPath.empty() || scriptPath == "-") {
      code = nimbo.Run(std::cin);
    } else {
      std::ifstream script(scriptPath);
      if (!script) {
        std::cerr << "nimbo: cannot open " << scriptPath << "\n";
        return 2;
      }
      code = nimbo.Run(script);
    }
  }
  std::cout.flush();
  return code;
}
