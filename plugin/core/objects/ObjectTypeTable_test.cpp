/*
 * Checks which ids create an object, with the core's entries alone and with added ones. The table
 * is shared by the whole process, so the first two tests begin with a Fill of their own, and the
 * second ends by putting the core-only state back.
 */
#include "plugin/core/objects/ObjectTypeTable.h"

#include "plugin/core/objects/CDspLinkList.h"
#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/objects/CValueHolder.h"

#include <gtest/gtest.h>

namespace {

class Module : public CPersistent {
 public:
  uint32_t GetObjectType() const override { return kObjectTypeModule; }
  bool IsModule() const override { return true; }
  static CPersistent* Create() { return new Module; }
};

}  // namespace

TEST(ObjectTypeTable, CoreIdsCreateTheirClassesAndNoOtherIdCreatesAnything) {
  ObjectTypeTable::Fill();
  // Runs one past the end: id 54 must get {0, null} from the range check in Entry rather than a
  // read beyond the array.
  for (uint32_t id = 0; id <= kObjectTypeCount; ++id) {
    CPersistent* object = CreateObjectByType(id);
    const bool core = id == 1 || id == 21 || id == 33;
    EXPECT_EQ(object != nullptr, core) << id;
    if (object) {
      EXPECT_EQ(object->GetObjectType(), id);
      EXPECT_FALSE(object->IsModule());
      object->Delete();
    }
    EXPECT_EQ(ObjectTypeTable::Entry(id).typeId, core ? id : 0u) << id;
  }
  EXPECT_EQ(CreateObjectByType(0xFFFFFFFFu), nullptr);
}

TEST(ObjectTypeTable, FillAddsTheSubsystemsEntriesButNeverForEmptyOrCoreIds) {
  ObjectTypeTable::Fill({{kObjectTypeModule, &Module::Create},
                         {31, &Module::Create},
                         {53, &Module::Create},
                         {54, &Module::Create},
                         {kObjectTypePersistent, &Module::Create},
                         {kObjectTypeDevice, nullptr}});
  CPersistent* module = CreateObjectByType(kObjectTypeModule);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->IsModule());
  module->Delete();
  for (uint32_t id : {31u, 53u, 54u, uint32_t(kObjectTypeDevice)})
    EXPECT_EQ(CreateObjectByType(id), nullptr) << id;
  // Module::Create was offered for id 1 above, so an object that says it is no module shows that
  // the core's entry stayed.
  CPersistent* bare = CreateObjectByType(kObjectTypePersistent);
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->IsModule());
  bare->Delete();

  ObjectTypeTable::Fill();  // the table holds the core's entries alone again
  EXPECT_EQ(CreateObjectByType(kObjectTypeModule), nullptr);
}

// Needs no Fill, because the core's entries are in the table both at the start and after every
// Fill.
TEST(ObjectTypeTable, ValueHolderStartsEmpty) {
  CPersistent* object = CreateObjectByType(kObjectTypeValueHolder);
  ASSERT_NE(object, nullptr);
  auto* holder = static_cast<CValueHolder*>(object);
  EXPECT_EQ(holder->GetValue().GetHeader(), 0u);
  object->Delete();
}
