/*
 * Runs the plug-in's load steps in a fixed sequence: it registers the CSample object type, sets up
 * the editor class, empties the editor list now and again at exit, reads the lock-all setting and
 * sets up the temp sample cache.
 */
#include "sampler/SamplerSetUp.h"

#include "platform/base/RegisteredObjectTypes.h"
#include "plugin/core/ExitHandlers.h"
#include "sampler/CSample.h"
#include "sampler/EditorInstanceList.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerSettings.h"
#include "sampler/TempSampleCache.h"

namespace {

int g_cSampleRegistration = 0;

void ReleaseEditorList() { TheEditorInstanceList().Clear(); }

}  // namespace

void SetUpSamplerPlugin() {
    g_cSampleRegistration =
        RegisterRIOObject("CSample", CSample::kTypeId, CSample::kBaseTypeId, &CreateCSampleObject);
    PepSamplerProgram::SetUp();
    TheEditorInstanceList().Clear();
    RegisterExitHandler(&ReleaseEditorList);
    ReadLockAllSetting();
    SetUpTempSampleCache();
}

int CSampleTypeRegistration() { return g_cSampleRegistration; }
