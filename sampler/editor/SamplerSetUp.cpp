/*
 * Brings up the sampler's shared objects in a fixed order and registers the exit handlers that
 * take down the editor list and the pitch data manager. The manager's handler is registered after
 * the list's, so at unload the manager goes first.
 */
#include "sampler/editor/SamplerSetUp.h"

#include "platform/base/objects/RegisteredObjectTypes.h"
#include "plugin/core/script/ExitHandlers.h"
#include "sampler/samples/CSample.h"
#include "sampler/editor/EditorInstanceList.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/editor/SamplerSettings.h"
#include "sampler/samples/TempSampleCache.h"
#include "sampler/pitch/PitchDataManager.h"

namespace {

int g_cSampleRegistration = 0;

void ReleaseEditorList() { TheEditorInstanceList().Clear(); }

CPitchDataManager* g_pitchDataManager = nullptr;

// Waits for every worker to end before the dispatcher goes: their code lies in
// this library.
void ReleasePitchDataManager() {
    delete g_pitchDataManager;
    // Cleared so that a repeated release deletes nothing and a later set-up makes a new manager.
    g_pitchDataManager = nullptr;
}

}  // namespace

void SetUpSamplerPlugin() {
    g_cSampleRegistration =
        RegisterRIOObject("CSample", CSample::kTypeId, CSample::kBaseTypeId, &CreateCSampleObject);
    PepSamplerProgram::SetUp();
    TheEditorInstanceList().Clear();
    RegisterExitHandler(&ReleaseEditorList);
    ReadLockAllSetting();
    SetUpTempSampleCache();
    // A manager left from an earlier set-up is kept.
    if (!g_pitchDataManager) g_pitchDataManager = new CPitchDataManager;
    RegisterExitHandler(&ReleasePitchDataManager);
}

int CSampleTypeRegistration() { return g_cSampleRegistration; }
