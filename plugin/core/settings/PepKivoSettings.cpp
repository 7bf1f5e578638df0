/*
 * Offers two script methods, one that checks a user's password against the access list and one
 * that writes it. Both take the same arguments, validated by CheckArguments: user, password, then
 * optional flags, group and file path. A wrong password, an unknown user or a file that cannot be
 * opened is answered with the value false, while bad arguments, and too long texts when writing,
 * give an exception. The methods use a local CAccessList, so nothing is kept between calls.
 */
#include "plugin/core/settings/PepKivoSettings.h"

#include <cstring>

#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/settings/AccessList.h"
#include "plugin/core/script/ScriptArgs.h"
#include "plugin/core/values/WipeSecret.h"

namespace {

const char kCheckLabel[] = "PepKivoSettings::CheckPassword";
const char kWriteLabel[] = "PepKivoSettings::WritePassword";

int CheckArguments(ROCParams* args, ROCParam** result, const char* label) {
    // The order of this table is the numbering used with Has and Arg below, counted from 1: flags
    // are 3, group 4 and path 5. The trailing true marks an argument that may be left out.
    return ScriptArgs::Check(args, result, label,
                             {{"User", ROC_STRING}, {"Password", ROC_STRING}, {"Flags", ROC_INT, true},
                              {"Group", ROC_INT, true}, {"FilePath", ROC_STRING, true}});
}

const char* PathOf(ROCParams* args) {
    return args->Has(5) ? args->Arg(5)->String() : CAccessList::kDefaultPath;
}

bool Fits(const char* text) { return std::strlen(text) <= CAccessList::kMaxTextLength; }

}  // namespace

void PepKivoSettings::SetUp() {
    static const ScriptMethod<PepKivoSettings> methods[] = {
        {"CheckPassword", &PepKivoSettings::CheckPassword},
        {"WritePassword", &PepKivoSettings::WritePassword},
    };
    SetUpScriptClass<PepKivoSettings>("PepKivoSettings", "PepKBasic", methods);
}

int PepKivoSettings::CheckPassword(ROCParams* args, ROCParam** result) {
    if (int error = CheckArguments(args, result, kCheckLabel)) return error;
    const char* user = args->Arg(1)->String();
    const char* password = args->Arg(2)->String();
    bool valid = false;
    CAccessList list;
    // Text longer than a field can never equal a stored one (it would match
    // only its cut-off head).
    if (Fits(user) && Fits(password) && list.ReadUser(user, PathOf(args))) {
        uint32_t given[CAccessList::kFieldWords + 1];
        CAccessList::PackField(password, given);
        valid = CAccessList::SameText(list.password, given);
        // A given group must be the record's; given flags must all be held.
        if (args->Has(4)) valid = valid && list.group == static_cast<uint32_t>(args->Arg(4)->Long());
        if (args->Has(3)) {
            // Stored flags of 6 pass for a given 2, since 6 & 2 is 2, and fail for a given 9,
            // since 6 & 9 is 0. Given flags of 0 pass for any record.
            uint32_t flags = static_cast<uint32_t>(args->Arg(3)->Long());
            valid = valid && (list.flags & flags) == flags;
        }
        WipeSecret(given, sizeof given);
    }
    // This also runs when the user was not found: the search decodes other users' records into the
    // same field.
    WipeSecret(list.password, sizeof list.password);
    *result = newROCParam(valid);
    return 0;
}

int PepKivoSettings::WritePassword(ROCParams* args, ROCParam** result) {
    if (int error = CheckArguments(args, result, kWriteLabel)) return error;
    const char* user = args->Arg(1)->String();
    const char* password = args->Arg(2)->String();
    // PackField would silently cut a longer text at 31 characters, so it is refused before the
    // file is opened. The password is tested first, which decides the message when both are too
    // long.
    if (!Fits(password))
        return PepArgUserException(result, kWriteLabel, "\"Invalid password, maximum length exeeded!\"", 5);
    if (!Fits(user))
        return PepArgUserException(result, kWriteLabel, "\"Invalid user, maximum length exeeded!\"", 5);
    CAccessList list;
    // A left out argument is stored as 0. Writing an existing user without flags or group
    // therefore resets them and does not keep the old ones.
    list.flags = args->Has(3) ? static_cast<uint32_t>(args->Arg(3)->Long()) : 0;
    list.group = args->Has(4) ? static_cast<uint32_t>(args->Arg(4)->Long()) : 0;
    CAccessList::PackField(password, list.password);
    bool written = list.WriteRecord(user, PathOf(args));
    WipeSecret(list.password, sizeof list.password);
    *result = newROCParam(written);
    return 0;
}
