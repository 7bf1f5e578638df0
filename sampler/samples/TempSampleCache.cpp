#include "sampler/samples/TempSampleCache.h"

#include "plugin/core/script/ExitHandlers.h"

namespace {

SampleObjectList* g_cache = nullptr;

void DestroyTempSampleCache() {
    delete g_cache;
    g_cache = nullptr;
}

}  // namespace

SampleObjectList& TempSampleCache() {
    // Used before set-up or after unload only by mistake: an empty list then.
    if (!g_cache) g_cache = new SampleObjectList(10);
    return *g_cache;
}

void SetUpTempSampleCache() {
    DestroyTempSampleCache();
    g_cache = new SampleObjectList(10);
    RegisterExitHandler(&DestroyTempSampleCache);
}
