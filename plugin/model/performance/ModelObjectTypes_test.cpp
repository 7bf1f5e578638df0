// Fills the object type table with the model's classes once for every test
// of this binary, as the plug-in's set-up does at load.
#include <gtest/gtest.h>

#include "plugin/model/performance/ModelObjectTypes.h"

namespace {

class ModelObjectTypes : public ::testing::Environment {
 public:
  void SetUp() override {
    ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES});
  }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ModelObjectTypes);

}  // namespace

TEST(ModelObjectTypes, EveryModelClassIsCreatedByItsId) {
  for (uint32_t id : {6u, 15u, 16u, 20u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 34u, 36u, 41u, 42u, 43u, 44u, 45u, 46u, 47u, 48u, 49u, 50u, 51u, 52u}) {
    CPersistent* object = CreateObjectByType(id);
    ASSERT_NE(object, nullptr) << id;
    EXPECT_EQ(object->GetObjectType(), id);
    object->Delete();
  }
}
