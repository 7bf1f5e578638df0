// The start-up of the PepKivo plug-in: one ordered set-up at load, whose exit
// handlers run in reverse order when the plug-in is unloaded. This is the
// plug-in's only static initialiser, so nothing depends on the order in which
// the linker places the static initialisers of other files.
#include "plugin/core/script/ExitHandlers.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/pepkivo/instrument/PepKivo.h"
#include "plugin/pepkivo/instrument/PepKivoInterface.h"
#include "plugin/core/settings/PepKivoSettings.h"
#include "plugin/menu/MenuObjectTypes.h"
#include "plugin/menu/MenuSetUp.h"
#include "plugin/pepkivo/menu/MenuScriptClasses.h"
#include "plugin/pepkivo/model/ModelScriptClasses.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/ControllerEventRing.h"
#include "plugin/midi/MidiStatement.h"
#include "plugin/model/performance/ModelObjectTypes.h"
#include "plugin/model/parameters/ParameterChangeQueue.h"

namespace {

void SetUpPepKivo() {
  // Script classes: each pushes its class record, registers the release of
  // its method hash table and fills its method tables. A new class adds its
  // SetUp here.
  PepKivo::SetUp();
  PepKivoInterface::SetUp();
  PepKivoSettings::SetUp();
  // The data model's classes: modules, performances, parameters, displays.
  SetUpModelScriptClasses();
  // The menus' classes: commands, targets, handlers, display, items, lines, pages.
  SetUpMenuScriptClasses();

  // Core globals follow, in their order, each registering its release.

  // The object type table: the core's own classes stand in it already; the
  // model's and the menus' classes come in their folders' lists
  // (plugin/model/performance/ModelObjectTypes.h, plugin/menu/MenuObjectTypes.h), where a
  // new class adds its entry.
  ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, KIVO_MENU_OBJECT_TYPES});
  // The menus tell the data model where a watching item keeps its layout word.
  SetUpMenuModelAccess();

  ParameterChangeQueue::Reset();
  ControllerEventRing::Reset();
  CMidiEngine::CreateGlobal();
  RegisterExitHandler(&CMidiEngine::DestroyGlobal);
  // The script host's "midi" statement; its output stays idle until a host
  // connects one.
  MidiStatement::SetUp();
}

struct PluginLifetime {
  PluginLifetime() { SetUpPepKivo(); }
  ~PluginLifetime() { PluginExitHandlers().RunAll(); }
};

PluginLifetime g_lifetime;

}  // namespace
