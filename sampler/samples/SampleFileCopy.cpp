/*
 * Writes a file's new content under a temporary name beside the target and moves it into place by
 * rename, so the target's name leads to either the old bytes or the finished copy.
 */
#include "sampler/samples/SampleFileCopy.h"

#include <unistd.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

bool CopyFileInPlace(const char* source, const char* target) {
    if (!source || !target || !*source || !*target) return false;
    std::vector<char> name(target, target + std::char_traits<char>::length(target));
    const char suffix[] = ".tmp-XXXXXX";
    // sizeof counts the terminating zero too, so mkstemp gets a complete C string to edit in
    // place.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    int fd = mkstemp(name.data());  // claims a fresh name beside the target
    if (fd < 0) return false;
    // Only the claimed name is needed, as wxCopyFile opens the file by name; its last argument
    // lets it overwrite.
    close(fd);
    std::string temporary(name.data());
    bool ok;
    {
        wxLogNull quiet;
        ok = wxCopyFile(wxString::FromUTF8(source), wxString::FromUTF8(temporary.c_str()), true);
    }
    ok = ok && std::rename(temporary.c_str(), target) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}
