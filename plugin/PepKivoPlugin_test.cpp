// The plug-in as the host sees it: loaded with dlopen, its classes registered
// through its one export, and unloaded again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepDispatch.h"

namespace {

using RegisterFunction = int (*)(const char*);

// Loads the plug-in anew for each test: its whole set-up runs inside dlopen, and its exit handlers
// run when dlclose unloads it.
class PepKivoPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every function at load, so a missing one fails here with dlerror's text
    // and not at some later call. RTLD_LOCAL keeps the plug-in's symbols out of the lookups of
    // other libraries.
    handle_ = dlopen(PEPKIVO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    registerAll_ = reinterpret_cast<RegisterFunction>(dlsym(handle_, "RegisterAllClasses"));
    ASSERT_NE(registerAll_, nullptr);
  }
  void TearDown() override {
    // Comes before the unload, because the class records and their factories belong to the
    // plug-in. TearDown also runs when an assertion in SetUp failed, hence the null check on the
    // handle.
    PepForgetDll("PepKivo");
    if (handle_) dlclose(handle_);
  }
  // Set back to null by a test that unloads the plug-in itself, so that TearDown does not close it
  // twice.
  void* handle_ = nullptr;
  // Points into the plug-in, so it may be called only while the handle is open.
  RegisterFunction registerAll_ = nullptr;
};

}  // namespace

TEST_F(PepKivoPlugin, ExportsOnlyRegisterAllClasses) {
  // dlsym looks names up in their mangled form, so a change to one of these functions' names or
  // parameter types has to be carried into the strings for the check to keep its meaning.
  for (const char* hidden : {"_Z19RegisterClassRecordP19PepDllRegisterClass", "_Z16PluginClassListv",
                             "_Z18PluginExitHandlersv"})
    EXPECT_EQ(dlsym(handle_, hidden), nullptr) << hidden;
}

// Compares the complete registration order, then checks each class's record and a wrapper made
// from it. A new class needs its name in the list, at the place its set-up gives it, and a row in
// the table.
TEST_F(PepKivoPlugin, RegistersItsClassesLastSetUpFirst) {
  // Clears what was logged earlier, so that the comparison sees only this call's registrations.
  PepClearRegistrationLog();
  EXPECT_EQ(registerAll_("PepKivo"), 1);
  // The exact reverse of the set-up: PepKivo is set up first and stands last, while the menu
  // classes, set up after the model's, stand in front.
  EXPECT_EQ(PepRegistrationLog(),
            (std::vector<std::string>{"PepKivoMenuPage", "PepKivoMenuLine", "PepKivoMenuPresetItem",
                                      "PepKivoMenuPresetBankItem", "PepKivoMenuExternalParameterItem",
                                      "PepKivoMenuPerformanceParameterItem", "PepKivoMenuParameterItem",
                                      "PepKivoMenuModuleItem",
                                      "PepKivoMenuTextItem", "PepKivoMenuItem", "PepKivoDisplay",
                                      "PepKivoMenuControlHandler", "PepKivoMenuCommandTarget", "PepKivoMenuCommand",
                                      "PepKivoExternalPresetList", "PepKivoPresetList", "PepKivoPresetFile",
                                      "PepKivoExternalPreset", "PepKivoPreset", "PepKivoBasicPreset", "PepKivoPresetBank",
                                      "PepKivoDisplayPresetListMapping", "PepKivoDisplayDirMapping",
                                      "PepKivoDisplayString", "PepKivoDisplayValue", "PepKivoDisplayBase",
                                      "PepParameterInsertSelect", "PepKivoParameterFreeze", "PepKivoParameterDevice",
                                      "PepKivoParameter", "PepUnresolvedKivoParameter", "PepKivoPerformance",
                                      "PepKivoModuleInfo", "PepKivoDevice", "PepKivoModule", "PepKivoBase",
                                      "PepKivoSettings", "PepKivoInterface", "PepKivo"}));

  // What is expected of each class. The rows are looked up by name, so their order is free and
  // need not follow the log.
  struct Row {
    const char* name;
    const char* base;
    // What isTemp answers on a wrapper fresh from the factory.
    bool temporary;
    // Whether the class's InitVars reaches the host's counted InitVars: one call for
    // PepKivoSettings, none for PepKivoBase.
    bool hostInitVars;
  } rows[] = {
      {"PepKivo", "PepKBasic", false, false},
      {"PepKivoInterface", "PepDisplayObject", false, false},
      {"PepKivoSettings", "PepKBasic", true, true},
      {"PepKivoBase", "PepKBasic", true, false},
      {"PepKivoModule", "PepKivoBase", true, false},
      {"PepKivoDevice", "PepKivoModule", true, false},
      {"PepKivoModuleInfo", "PepKivoBase", true, false},
      {"PepKivoPerformance", "PepKivoModule", true, false},
      {"PepUnresolvedKivoParameter", "PepKivoBase", false, false},
      {"PepKivoParameter", "PepUnresolvedKivoParameter", true, false},
      {"PepKivoParameterDevice", "PepKivoParameter", true, false},
      {"PepKivoParameterFreeze", "PepKivoParameter", true, false},
      {"PepParameterInsertSelect", "PepKivoParameter", true, false},
      {"PepKivoMenuCommand", "PepKBasic", true, false},
      {"PepKivoMenuCommandTarget", "PepKivoBase", true, false},
      {"PepKivoMenuControlHandler", "PepKBasic", true, false},
      {"PepKivoDisplay", "PepKivoMenuCommandTarget", false, true},
      {"PepKivoMenuItem", "PepKivoMenuCommandTarget", true, false},
      {"PepKivoMenuTextItem", "PepKivoMenuItem", true, false},
      {"PepKivoMenuModuleItem", "PepKivoMenuItem", true, false},
      {"PepKivoMenuParameterItem", "PepKivoMenuItem", true, false},
      {"PepKivoMenuPerformanceParameterItem", "PepKivoMenuParameterItem", true, false},
      {"PepKivoMenuExternalParameterItem", "PepKivoMenuItem", true, false},
      {"PepKivoMenuPresetBankItem", "PepKivoMenuItem", true, false},
      {"PepKivoMenuPresetItem", "PepKivoMenuPresetBankItem", true, false},
      {"PepKivoMenuLine", "PepKivoMenuCommandTarget", true, false},
      {"PepKivoMenuPage", "PepKivoMenuCommandTarget", true, false},
      {"PepKivoDisplayBase", "PepKivoBase", true, false},
      {"PepKivoDisplayValue", "PepKivoDisplayBase", true, false},
      {"PepKivoDisplayString", "PepKivoDisplayValue", true, false},
      {"PepKivoDisplayDirMapping", "PepKivoDisplayValue", true, false},
      {"PepKivoDisplayPresetListMapping", "PepKivoDisplayValue", true, false},
      {"PepKivoPresetBank", "PepKivoBase", true, true},
      {"PepKivoBasicPreset", "PepKivoBase", true, true},
      {"PepKivoPreset", "PepKivoBasicPreset", true, true},
      {"PepKivoExternalPreset", "PepKivoBasicPreset", true, true},
      {"PepKivoPresetFile", "PepKivoBase", true, false},
      {"PepKivoPresetList", "PepKivoBase", true, false},
      {"PepKivoExternalPresetList", "PepKivoBase", true, false},
  };
  for (const Row& row : rows) {
    const PepDllRegisterClass* record = PepFindClass(row.name);
    // Ends the whole test when a class is missing, since the lines below read through the record.
    ASSERT_NE(record, nullptr) << row.name;
    EXPECT_STREQ(record->baseClassName, row.base);
    EXPECT_EQ(record->flags, 0x10001u);
    EXPECT_EQ(record->reserved, 0u);
    // Calls the factory directly with no object behind the wrapper, so the checks below must hold
    // for a wrapper without one.
    PepDispatch* wrapper = record->factory(nullptr);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(wrapper->ClassName(), row.name);
    EXPECT_EQ(wrapper->isTemp(), row.temporary) << row.name;
    // The host's counter runs on over all rows, so only the difference across this one InitVars
    // call says something about the class.
    uint64_t before = PepHostInitVarsCalls();
    wrapper->InitVars();
    EXPECT_EQ(PepHostInitVarsCalls() - before, row.hostInitVars ? 1u : 0u) << row.name;
    // Gives the wrapper up in each round, while the plug-in's code is still loaded.
    wrapper->Release();
  }
}

// Follows one method hash table from its making to the unload: it outlives the wrapper that asked
// for it and goes with the plug-in.
TEST_F(PepKivoPlugin, UnloadFreesTheMethodHashTables) {
  registerAll_("PepKivo");
  // Taken after the registration and before the first wrapper, so the counts below are relative to
  // the tables that exist by then.
  uint64_t live = PepLiveFuncHashTables();
  PepDispatch* wrapper = PepMakeWrapper("PepKivoInterface", nullptr);
  ASSERT_NE(wrapper, nullptr);
  // By the end of this request the class has its table, which raises the count by exactly one.
  ASSERT_NE(wrapper->GetHashTable(), nullptr);
  EXPECT_EQ(PepLiveFuncHashTables(), live + 1);
  wrapper->DropHostRef();
  EXPECT_EQ(PepLiveFuncHashTables(), live + 1);  // the class keeps its table
  // The same order as in TearDown, done by hand because the count has to be read after the unload.
  PepForgetDll("PepKivo");
  dlclose(handle_);
  // TearDown still runs and would otherwise close the handle again.
  handle_ = nullptr;
  // The unload ran the exit handlers, which release the table, so the count is back at its start.
  EXPECT_EQ(PepLiveFuncHashTables(), live);
}
