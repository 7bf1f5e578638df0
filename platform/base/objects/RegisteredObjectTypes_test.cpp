/*
 * Registers a small type under a name, creates an object through the table, then registers the
 * name again to see the new entry take over. Refused registrations must leave nothing to be found.
 */
#include "platform/base/objects/RegisteredObjectTypes.h"

#include <gtest/gtest.h>

#include "platform/base/objects/RIOObject.h"

namespace {

struct Thing : RIOObject {
  const char* GetTypeName() const override { return "Thing"; }
};
RIOObject* MakeThing(void*) { return new Thing; }
RIOObject* MakeNothing(void*) { return nullptr; }

TEST(RegisteredObjectTypes, TypesAreFoundAndMadeByName) {
  EXPECT_EQ(RegisterRIOObject("Thing", 7001, 7000, MakeThing), 1);
  const RegisteredObjectType* t = PepFindObjectType("Thing");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->typeId, 7001);
  EXPECT_EQ(t->baseTypeId, 7000);
  RIOObject* o = PepCreateRegisteredObject("Thing");
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->GetTypeName(), "Thing");
  delete o;
  // A second registration replaces the first; bad ones are refused.
  EXPECT_EQ(RegisterRIOObject("Thing", 7002, 7000, MakeNothing), 1);
  // The type id shows which entry is in force: 7002 has taken the place of 7001.
  EXPECT_EQ(PepFindObjectType("Thing")->typeId, 7002);
  // The type is known here, but its factory answers null, and that null is passed on.
  EXPECT_EQ(PepCreateRegisteredObject("Thing"), nullptr);
  EXPECT_EQ(RegisterRIOObject("", 1, 0, MakeThing), 0);
  EXPECT_EQ(RegisterRIOObject("NoFactory", 1, 0, nullptr), 0);
  EXPECT_EQ(PepFindObjectType("NoFactory"), nullptr);
  EXPECT_EQ(PepCreateRegisteredObject("Unknown"), nullptr);
}

}  // namespace
