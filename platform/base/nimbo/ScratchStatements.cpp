#include "platform/base/nimbo/ScratchStatements.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/nimbo/NimboInterpreter.h"

namespace {

// The directory nimbo went into and where it came from; left at exit.
struct Scratch {
    std::string dir, from;
    bool Leave() {
        if (dir.empty()) return true;
        bool back = chdir(from.c_str()) == 0;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        dir.clear();
        return back;
    }
    ~Scratch() { Leave(); }
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

bool RunScratch(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    Scratch& s = TheScratch();
    if (cursor.Peek().kind == ScriptToken::Word && cursor.Peek().text == "leave") {
        cursor.Next();
        if (!s.Leave()) {
            nimbo.Fail("cannot go back to " + s.from);
            return false;
        }
        return true;
    }
    if (!s.dir.empty()) {
        nimbo.Fail("already in a scratch directory");
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbo-scratch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || !mkdtemp(name.data())) {
        nimbo.Fail("no scratch directory");
        return false;
    }
    if (chdir(name.data()) != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(name.data(), ignored);
        nimbo.Fail("cannot enter the scratch directory");
        return false;
    }
    s.dir = name.data();
    s.from = cwd;
    return true;
}

}  // namespace

void AddScratchStatements(NimboInterpreter& nimbo) { nimbo.AddStatement("scratch", &RunScratch); }
