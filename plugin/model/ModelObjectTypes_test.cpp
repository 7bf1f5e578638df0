// Fills the object type table with the model's classes once for every test
// of this binary, as the plug-in's set-up does at load.
#include <gtest/gtest.h>

#include "plugin/core/ObjectTypeTable.h"
#include "plugin/model/CDevice.h"
#include "plugin/model/CDisplayDirMapping.h"
#include "plugin/model/CDisplayPresetListMapping.h"
#include "plugin/model/CDisplayString.h"
#include "plugin/model/CModuleInfo.h"
#include "plugin/model/CParameter.h"
#include "plugin/model/CPerformance.h"

namespace {

// GoogleTest runs an environment's SetUp before the first test, so the table is ready when a test
// body asks for an object.
class ModelObjectTypes : public ::testing::Environment {
 public:
  void SetUp() override {
    ObjectTypeTable::Fill({
        {kObjectTypePerformance, CPerformance::Create},
        {kObjectTypeDisplayString, CDisplayString::Create},
        {kObjectTypeDisplayValue, CDisplayValue::Create},
        {kObjectTypeModule, CModule::Create},
        {kObjectTypeParameter, CParameter::Create},
        {kObjectTypeUnresolvedParameter, CUnresolvedParameter::Create},
        {kObjectTypeDevice, CDevice::Create},
        {kObjectTypeModuleInfo, CModuleInfo::Create},
        {kObjectTypeDisplayPresetListMapping, CDisplayPresetListMapping::Create},
        {kObjectTypeDisplayDirMapping, CDisplayDirMapping::Create},
    });
  }
};

// Registering from an initialiser at namespace scope needs no main of its own. GoogleTest takes
// ownership of the environment, so nothing here deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ModelObjectTypes);

}  // namespace

TEST(ModelObjectTypes, EveryModelClassIsCreatedByItsId) {
  // One id for each of the ten entries filled above. Comparing the object's own type with the id
  // asked for catches an entry that is paired with the wrong class.
  for (uint32_t id : {6u, 15u, 16u, 20u, 28u, 29u, 30u, 34u, 36u, 42u}) {
    CPersistent* object = CreateObjectByType(id);
    // A null must end the test here, because the next line uses the object.
    ASSERT_NE(object, nullptr) << id;
    EXPECT_EQ(object->GetObjectType(), id);
    object->Delete();
  }
}
