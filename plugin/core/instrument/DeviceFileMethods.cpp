/*
 * Carries out the script calls on the instrument's drives. Each method fetches its arguments by
 * position and returns at once with a helper's nonzero code; otherwise it calls the instrument and
 * puts the answer in a new result value, except for the path test, which sets none. Searches share
 * one runner, and calls on a single path share two that take a pointer to a CInstrument member. A
 * search fills one of the instrument's lists, from which a later call reads records by index.
 */
#include "plugin/core/instrument/DeviceFileMethods.h"

#include <string>

#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/files/DevicePath.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/script/ScriptArgs.h"

using namespace ScriptArgs;

namespace DeviceFileMethods {

namespace {

// The optional progress target: an object whose host object, when it holds
// one, is a host module. Absent: *target is null (the host's display).
int ProgressArgument(ROCParams* args, ROCParam** result, const char* label, uint32_t position,
                     const ROCParam** target) {
    ROCParam* arg = nullptr;
    // On a nonzero code the result already carries the exception, so callers pass the code on and
    // touch nothing further.
    if (int error = OptionalArgument(args, result, label, "KivoCallBack", ROC_OBJECT, position, &arg)) return error;
    // An object argument that holds no host object passes the check and is still handed on as the
    // target.
    RIOObject* object = arg ? arg->Object() : nullptr;
    if (object && !object->isROCAlgo())
        return PepArgPTypeException(result, label, object->GetTypeName(), "ROCAlgo", static_cast<int>(position));
    *target = arg;
    return 0;
}

// Selects the CInstrument search that RunSearch calls; the script method's name for exceptions
// travels separately as the label.
enum class Search { Files, Folders, Recursive };

// Answers -1 for a list index out of range, 0 when there is no instrument or list, and otherwise
// the number of records found. Argument errors come before all of these, so they are raised even
// without an instrument.
int RunSearch(Search kind, const char* label, CInstrument* instrument, ROCParams* args, ROCParam** result) {
    ROCParam *index = nullptr, *path = nullptr, *filter = nullptr;
    const ROCParam* target = nullptr;
    if (int error = RequiredArgument(args, result, label, "SearchIndex", ROC_INT, 1, &index)) return error;
    if (int error = RequiredArgument(args, result, label, "SearchPath", ROC_STRING, 2, &path)) return error;
    if (int error = RequiredArgument(args, result, label, "Filter", ROC_STRING, 3, &filter)) return error;
    if (int error = ProgressArgument(args, result, label, 4, &target)) return error;
    // The range is tested on the Long value, so the Int call below only meets indexes from 0 to
    // kSearchLists - 1.
    if (index->Long() < 0 || index->Long() >= CInstrument::kSearchLists) {
        *result = newROCParam(-1L);
        return 0;
    }
    SearchList* list = instrument ? instrument->Searches(index->Int()) : nullptr;
    if (!list) {
        *result = newROCParam(0L);
        return 0;
    }
    // The answer is the list's count after the search, so earlier records must go first or they
    // would be counted too. Calls refused above never get here and leave the list as it was.
    ClearSearchResults(*list);
    switch (kind) {
    case Search::Files: instrument->FindFiles(*list, path->String(), filter->String(), target, nullptr); break;
    case Search::Folders: instrument->FindFolder(*list, path->String(), filter->String(), target); break;
    case Search::Recursive:
        instrument->FindFilesRecursive(*list, path->String(), filter->String(), target, nullptr);
        break;
    }
    *result = newROCParam(static_cast<long>(list->Count()));
    return 0;
}

using PathOperation = bool (CInstrument::*)(const char*, const ROCParam*);
using VolumeOperation = int64_t (CInstrument::*)(const char*, const ROCParam*);

// Arguments "KivoPath" (string) and the optional progress target.
int PathArguments(ROCParams* args, ROCParam** result, const char* label, ROCParam** path, const ROCParam** target) {
    if (int error = RequiredArgument(args, result, label, "KivoPath", ROC_STRING, 1, path)) return error;
    return ProgressArgument(args, result, label, 2, target);
}

// Calls the given member with the path and target and answers its bool. A null instrument gives
// false, but only after the arguments were checked, so a wrong argument raises the same exception
// with or without an instrument.
int RunPathOperation(PathOperation operation, const char* label, CInstrument* instrument, ROCParams* args,
                     ROCParam** result) {
    ROCParam* path = nullptr;
    const ROCParam* target = nullptr;
    if (int error = PathArguments(args, result, label, &path, &target)) return error;
    *result = newROCParam(instrument ? (instrument->*operation)(path->String(), target) : false);
    return 0;
}

// Works like RunPathOperation for members that answer a number. The 64-bit value is cast to long
// for the result, and a null instrument gives 0.
int RunVolumeOperation(VolumeOperation operation, const char* label, CInstrument* instrument, ROCParams* args,
                       ROCParam** result) {
    ROCParam* path = nullptr;
    const ROCParam* target = nullptr;
    if (int error = PathArguments(args, result, label, &path, &target)) return error;
    *result = newROCParam(static_cast<long>(instrument ? (instrument->*operation)(path->String(), target) : 0));
    return 0;
}

}  // namespace

// The label goes into argument exceptions as the method's name, so it has to match the name that
// scripts call.
int USBFindFiles(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunSearch(Search::Files, "PepKivo::USBFindFiles", instrument, args, result);
}

int USBFindFolder(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunSearch(Search::Folders, "PepKivo::USBFindFolder", instrument, args, result);
}

// Records found below the search path carry their subfolder in the name: a search of /IF/A/ lists
// /IF/A/Sub/two.kpf as "Sub/two.kpf".
int USBFindFilesRecursive(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunSearch(Search::Recursive, "PepKivo::USBFindFilesRecursive", instrument, args, result);
}

// Hands the record back through the caller's own Name and Size parameters, and the result only
// says whether there was one. Name must therefore be passed as a string although its old text is
// never read. When the answer is false both parameters keep their values.
int SearchResultByIndex(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    const char* label = "PepKivo::SearchResultByIndex";
    ROCParam *listIndex = nullptr, *index = nullptr, *name = nullptr, *size = nullptr;
    if (int error = RequiredArgument(args, result, label, "SearchIndex", ROC_INT, 1, &listIndex)) return error;
    if (int error = RequiredArgument(args, result, label, "Index", ROC_INT, 2, &index)) return error;
    if (int error = RequiredArgument(args, result, label, "Name", ROC_STRING, 3, &name)) return error;
    if (int error = OptionalArgument(args, result, label, "Size", ROC_INT, 4, &size)) return error;
    const int64_t at = index->Long();
    // Works out the range first so that Searches is only asked for a list that exists; an index
    // outside it answers false here, not -1 as in a search.
    const bool inRange = listIndex->Long() >= 0 && listIndex->Long() < CInstrument::kSearchLists;
    SearchList* list = instrument && inRange ? instrument->Searches(listIndex->Int()) : nullptr;
    // With two records the indexes 0 and 1 pass. Negative ones have to be refused before the cast
    // below, which would turn -1 into 4294967295.
    if (!list || at < 0 || at >= list->Count()) {
        *result = newROCParam(false);
        return 0;
    }
    const SearchResult* record = list->At(static_cast<uint32_t>(at));
    name->SetStr(record->name.c_str());
    // Size is optional, so a script that only wants names can leave it out.
    if (size) size->SetLong(record->size);
    *result = newROCParam(true);
    return 0;
}

// The PC path comes first and the instrument path second, the reverse of USBCopyFile2PC.
int USBCopyFile2Kivo(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    const char* label = "PepKivo::USBCopyFile2Kivo";
    ROCParam *source = nullptr, *dest = nullptr;
    const ROCParam* target = nullptr;
    if (int error = RequiredArgument(args, result, label, "PCSourcePath", ROC_STRING, 1, &source)) return error;
    if (int error = RequiredArgument(args, result, label, "KivoDestPath", ROC_STRING, 2, &dest)) return error;
    if (int error = ProgressArgument(args, result, label, 3, &target)) return error;
    *result = newROCParam(instrument ? instrument->CopyFileToKivo(source->String(), dest->String(), target) : false);
    return 0;
}

int USBCopyFile2PC(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    const char* label = "PepKivo::USBCopyFile2PC";
    ROCParam *source = nullptr, *dest = nullptr, *size = nullptr;
    const ROCParam* target = nullptr;
    if (int error = RequiredArgument(args, result, label, "KivoSourcePath", ROC_STRING, 1, &source)) return error;
    if (int error = RequiredArgument(args, result, label, "PCDestPath", ROC_STRING, 2, &dest)) return error;
    // Size sits before the progress target, so whatever a script passes third is checked as an
    // integer; a target has to come fourth.
    if (int error = OptionalArgument(args, result, label, "Size", ROC_INT, 3, &size)) return error;
    if (int error = ProgressArgument(args, result, label, 4, &target)) return error;
    // Passing -1 means that the script gave no size, and the instrument then finds out the file's
    // size itself.
    const int64_t bytes = size ? size->Long() : -1;
    *result = newROCParam(instrument ? instrument->CopyFileToPC(source->String(), dest->String(), bytes, target)
                                     : false);
    return 0;
}

// The number is in bytes: a volume of 100000 that holds one file of 5000 answers 95000.
int USBGetVolumeAvailableSize(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunVolumeOperation(&CInstrument::VolumeAvailableSize, "PepKivo::USBGetVolumeAvailableSize", instrument,
                              args, result);
}

int USBGetVolumeSize(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunVolumeOperation(&CInstrument::VolumeSize, "PepKivo::USBGetVolumeSize", instrument, args, result);
}

int USBGetVolumeStatus(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunVolumeOperation(&CInstrument::VolumeStatus, "PepKivo::USBGetVolumeStatus", instrument, args, result);
}

int USBCreateDir(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunPathOperation(&CInstrument::CreateDir, "PepKivo::USBCreateDir", instrument, args, result);
}

int USBDeleteDir(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunPathOperation(&CInstrument::DeleteDir, "PepKivo::USBDeleteDir", instrument, args, result);
}

int USBDeleteFile(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunPathOperation(&CInstrument::DeleteDeviceFile, "PepKivo::USBDeleteFile", instrument, args, result);
}

// The path goes to the instrument as given, and no confirmation is asked for here; a script that
// wants one has to ask before calling.
int USBFormat(CInstrument* instrument, ROCParams* args, ROCParam** result) {
    return RunPathOperation(&CInstrument::FormatVolume, "PepKivo::USBFormat", instrument, args, result);
}

// On success the result is left as the caller set it, so callers must be ready for a null one. The
// instrument is not used, and the call works the same when it is null.
int Test(CInstrument* /*instrument*/, ROCParams* args, ROCParam** result) {
    ROCParam* path = nullptr;
    if (int error = RequiredArgument(args, result, "PepKivo::Test", "KivoPath", ROC_STRING, 1, &path)) return error;
    // Reads the path's parts and changes nothing.
    DevicePath parsed(path->String());
    // The count is unsigned while GetComponent takes an int, hence the cast; the parts are read
    // and dropped.
    for (uint32_t i = 0; i < parsed.GetComponentCount(); ++i) (void)parsed.GetComponent(static_cast<int>(i));
    (void)parsed.GetNameWithExtension();
    return 0;
}

}  // namespace DeviceFileMethods
