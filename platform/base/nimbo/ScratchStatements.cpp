#include "platform/base/nimbo/ScratchStatements.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>

#include <wx/string.h>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/hvwindows/HostProfilePath.h"
#include "platform/hvwindows/Profile.h"

namespace {

// The directory nimbo went into and where it came from; left at exit.
struct Scratch {
    std::string dir, from;
    // Set by scratch mirror: the profile to read again on leaving.
    bool profileSwitched = false;
    wxString profile;
    bool Leave() {
        if (dir.empty()) return true;
        if (profileSwitched) hvSetHostProfilePath(profile);
        profileSwitched = false;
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

// The profile's text with the mirror's root replaced by root (a
// [staticpath] section is added when it has none).
std::string ProfileWithRoot(const wxString& profile, const std::string& root) {
    std::ifstream in(profile.utf8_str().data());
    std::ostringstream out;
    std::string line;
    bool inStaticPath = false, written = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') inStaticPath = line.rfind("[staticpath]", 0) == 0;
        if (inStaticPath && line.rfind("kivo=", 0) == 0) continue;
        out << line << "\n";
        if (inStaticPath && !written && line.rfind("[staticpath]", 0) == 0) {
            out << "kivo=" << root << "\n";
            written = true;
        }
    }
    if (!written) out << "[staticpath]\nkivo=" << root << "\n";
    return out.str();
}

// Copies the mirror into the scratch directory and makes the host read a
// profile that names the copy; false (nothing switched) when it cannot.
// (Both the profile and a relative root are read from where the script was.)
bool CopyMirror(NimboInterpreter& nimbo, Scratch& s, const std::string& root, const wxString& profile) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path from = fs::path(s.from) / root;
    if (root.empty() || !fs::is_directory(from, error)) {
        nimbo.Fail("scratch mirror: no mirror at " + root);
        return false;
    }
    const fs::path copy = fs::path(s.dir) / "mirror";
    fs::copy(from, copy, fs::copy_options::recursive, error);
    if (error) {
        nimbo.Fail("scratch mirror: the mirror does not copy");
        return false;
    }
    const wxString absolute = profile.empty() ? profile : wxString::FromUTF8((fs::path(s.from) / profile.utf8_str().data()).string().c_str());
    const std::string written = (fs::path(s.dir) / "profile.ini").string();
    std::ofstream(written) << ProfileWithRoot(absolute, copy.string() + "/");
    s.profile = profile;
    s.profileSwitched = true;
    hvSetHostProfilePath(wxString::FromUTF8(written.c_str()));
    return true;
}

bool RunScratch(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    Scratch& s = TheScratch();
    bool mirror = false;
    if (cursor.Peek().kind == ScriptToken::Word && cursor.Peek().text == "mirror") {
        cursor.Next();
        mirror = true;
    }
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
    // Read here, before the directory changes.
    const std::string root =
        mirror ? std::string(hvGetPrivateProfileWxString("staticpath", "kivo", "").utf8_str().data()) : "";
    const wxString profile = hvGetHostProfilePath();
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
    if (mirror && !CopyMirror(nimbo, s, root, profile)) {
        s.Leave();
        return false;
    }
    return true;
}

}  // namespace

void AddScratchStatements(NimboInterpreter& nimbo) { nimbo.AddStatement("scratch", &RunScratch); }
