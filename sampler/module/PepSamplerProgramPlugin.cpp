// The PepSamplerProgram plug-in's lifetime: its only static initialiser runs
// the ordered set-up, and unloading runs the exit handlers in reverse.
#include "plugin/core/script/ExitHandlers.h"
#include "sampler/editor/SamplerSetUp.h"

namespace {

struct PluginLifetime {
    PluginLifetime() { SetUpSamplerPlugin(); }
    ~PluginLifetime() { PluginExitHandlers().RunAll(); }
};

PluginLifetime g_lifetime;

}  // namespace
