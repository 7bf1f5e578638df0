/*
 * Exercises the lists of class records and exit handlers, which both run from the last entry added
 * to the first. Each test uses a list of its own, but the host's registration log and class
 * registry are shared, so the log is cleared before it is read and records are withdrawn by
 * plug-in name.
 */
#include "plugin/core/script/ClassList.h"

#include <gtest/gtest.h>

#include "plugin/core/script/ExitHandlers.h"

TEST(ClassList, HandsRecordsToTheHostFromTheLastPushed) {
  PepDllRegisterClass a{nullptr, "ListTestA", "PepKBasic", nullptr, kClassRecordFlags, 0};
  PepDllRegisterClass b = a, c = a;
  b.className = "ListTestB";
  c.className = "ListTestC";
  ClassList list;
  PepClearRegistrationLog();
  EXPECT_EQ(list.RegisterAll("Empty"), 1);
  EXPECT_TRUE(PepRegistrationLog().empty());

  for (PepDllRegisterClass* record : {&a, &b, &c}) EXPECT_EQ(list.Push(record), 1);
  EXPECT_EQ(list.Head(), &c);
  EXPECT_EQ(c.next, &b);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(list.RegisterAll("ListTest"), 1);
  EXPECT_EQ(PepRegistrationLog(), (std::vector<std::string>{"ListTestC", "ListTestB", "ListTestA"}));
  EXPECT_EQ(PepFindClass("ListTestB"), &b);
  // The host hands out the address of b, and the records are locals, so they must leave its
  // registry before the test returns.
  PepForgetDll("ListTest");
  EXPECT_EQ(PepFindClass("ListTestB"), nullptr);
}

TEST(ClassList, ARecordPushedAgainStaysWhereItIs) {
  PepDllRegisterClass a{nullptr, "AgainA", "PepKBasic", nullptr, kClassRecordFlags, 0};
  PepDllRegisterClass b = a;
  b.className = "AgainB";
  ClassList list;
  // Without the search in Push, the third push would set a.next to b while b.next is a, and
  // RegisterAll would never end.
  for (PepDllRegisterClass* record : {&a, &b, &a, &b}) EXPECT_EQ(list.Push(record), 1);
  EXPECT_EQ(list.Head(), &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(a.next, nullptr);
  PepClearRegistrationLog();
  EXPECT_EQ(list.RegisterAll("Again"), 1);
  EXPECT_EQ(PepRegistrationLog(), (std::vector<std::string>{"AgainB", "AgainA"}));
  PepForgetDll("Again");
}

namespace {
// Stands outside the test because an ExitHandler is a plain function pointer, so its lambda cannot
// capture a local.
std::string g_order;
}

TEST(ExitHandlerList, RunsLastRegisteredFirstOnceAndRefusesWhenFull) {
  ExitHandlerList list;
  g_order.clear();
  list.Register([] { g_order += "1"; });
  list.Register([] { g_order += "2"; });
  list.Register([] { g_order += "3"; });
  list.RunAll();
  list.RunAll();
  EXPECT_EQ(g_order, "321");
  EXPECT_EQ(list.Count(), 0u);
  for (size_t i = 0; i < ExitHandlerList::kCapacity; ++i) EXPECT_TRUE(list.Register([] {}));
  EXPECT_FALSE(list.Register([] {}));
  EXPECT_FALSE(list.Register(nullptr));
  list.RunAll();
}
