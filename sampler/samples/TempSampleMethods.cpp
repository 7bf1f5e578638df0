// Script methods of temporary samples (found again by file path and channel,
// outside any program) and of sample files.
#include <cstdio>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/services/FileString.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/samples/SampleFileCopy.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/samples/TempSampleCache.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// The sample of path and channel as the library holds it (with one more
// reference for the caller), or read from the file when readFile is set.
genericSample* LibrarySample(const char* path, int32_t channel, bool readFile) {
    // Three tries in order: the wanted channel, then a view of that channel made from the whole
    // sample, looked up as channel -1, and last the file. A view that cannot be made falls through
    // to the file.
    if (genericSample* s = findSampleFN(path, 0, channel)) {
        ++s->refCount;
        return s;
    }
    if (genericSample* whole = findSampleFN(path, 0, -1))
        if (genericSample* view = whole->createChannelRef(channel)) return view;
    return readFile ? loadSample(path, 1, 0, channel) : nullptr;
}

// A new object without owner over sample (whose reference it takes), in the
// cache; none when no node is left for it.
CSample* CacheNew(genericSample* sample) {
    auto* object = new CSample(nullptr, sample);
    // Once added, the object belongs to the cache. When it is refused nothing else knows it, so it
    // must be deleted here and the caller answers with no object.
    if (!TempSampleCache().AddOnce(object)) {
        delete object;
        return nullptr;
    }
    return object;
}

}  // namespace

// Shared by ReadTempSample and GetTempSample: look in the cache by path and channel, then in
// LibrarySample, and cache what that finds. With Lock true the script gets a lock value in place
// of the object.
int PepSamplerProgram::TempSample(const char* method, bool readFile, ROCParams* args, ROCParam** result) {
    std::string label = Label(method);
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "SamplePath", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "Channel", result)) return f;
    if (int f = CheckType(args, 3, ROC_BOOL, false, label.c_str(), "Lock", result)) return f;
    const char* path = Present(args, 1)->String();
    ROCParam* channelArg = Present(args, 2);
    ROCParam* lockArg = Present(args, 3);
    int32_t channel = channelArg ? channelArg->Int() : 0;

    CSample* object = TempSampleCache().FindByPath(path, channel);
    if (object) {
        // Each ReadTempSample that hits the cache adds a reference of its own; GetTempSample looks
        // without taking one.
        if (readFile) ++object->refCount;
    } else if (genericSample* s = LibrarySample(path, channel, readFile)) {
        object = CacheNew(s);
    }
    if (!lockArg || !lockArg->Bool()) return Answer(result, newROCParam(static_cast<RIOObject*>(object)));
    uint32_t lockValue = 0;
    if (object && object->Sample()) {
        // An object already locked answers the lock value its sample holds and does not call
        // lockSample again.
        if (object->locked) {
            lockValue = object->Sample()->lockValue;
        } else {
            lockValue = lockSample(object->Sample());
            // A lock value of 0 leaves the object unlocked, so the next call with Lock tries
            // again.
            object->locked = lockValue != 0;
        }
    }
    return Answer(result, newROCParam(static_cast<long>(lockValue)));
}

int PepSamplerProgram::ReadTempSample(ROCParams* args, ROCParam** result) {
    return TempSample("ReadTempSample", true, args, result);
}

int PepSamplerProgram::GetTempSample(ROCParams* args, ROCParam** result) {
    return TempSample("GetTempSample", false, args, result);
}

int PepSamplerProgram::CreateTempSample(ROCParams* args, ROCParam** result) {
    std::string label = Label("CreateTempSample");
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "SamplePath", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "Channel", result)) return f;
    const char* path = Present(args, 1)->String();
    ROCParam* channelArg = Present(args, 2);
    CSample* object = TempSampleCache().FindByPath(path, channelArg ? channelArg->Int() : 0);
    if (!object) {
        // The extension alone decides the type; the file is not read here. Without a type no
        // object is made and the answer holds null.
        int type = getTypeFromExtension(FileString(path).Extension().c_str());
        if (type != kSampleTypeNone) {
            genericSample* s = newSample();
            s->create(type, 1);
            // Set before CacheNew, so the object can be found by this path as soon as it is in the
            // cache.
            s->setFilePath(path);
            object = CacheNew(s);
        }
    }
    return Answer(result, newROCParam(static_cast<RIOObject*>(object)));
}

int PepSamplerProgram::DeleteTempSample(ROCParams* args, ROCParam** result) {
    std::string label = Label("DeleteTempSample");
    CSample* object = nullptr;
    if (int f = SampleObjectKind(args, 1, 1, false, label.c_str(), "Sample", result, &object)) return f;
    // A call without an argument empties the whole cache. An argument that leads to no object does
    // nothing, so it cannot be mistaken for that.
    if (!Present(args, 1)) {
        TempSampleCache().DeleteAll();
    } else if (object) {
        TempSampleCache().Release(object);
    }
    return 0;
}

int PepSamplerProgram::SampleCopyFile(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleCopyFile");
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "Source", result)) return f;
    if (int f = CheckType(args, 2, ROC_STRING, true, label.c_str(), "Dest", result)) return f;
    CopyFileInPlace(Present(args, 1)->String(), Present(args, 2)->String());  // not reported
    return 0;
}

int PepSamplerProgram::GetChannelCount(ROCParams* args, ROCParam** result) {
    std::string label = Label("GetChannelCount");
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "Path", result)) return f;
    genericSample* s = loadSample(Present(args, 1)->String(), 0, 0, 0);
    long channels = 0;
    if (s) {
        channels = s->getChannelCount();
        // Loaded only for the count, which must be read before the sample is given up; a file that
        // gives no sample answers 0.
        s->deleteSample();
    }
    return Answer(result, newROCParam(channels));
}
