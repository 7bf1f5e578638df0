/*
 * Registers two small script classes, one derived from the other, and checks what the class
 * template makes of them: the registration record, the method tables, the wrapper traits, the
 * cached hash table and calls by name. ToyBase is set up before ToyDerived, once for the whole
 * suite, so the tests share the class list and the hash table. The two toy methods answer a short
 * text that tells which class's method ran and, for ToyDerived, whether the wrapper still holds an
 * object.
 */
#include "plugin/core/script/ScriptClass.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/objects/RIOObject.h"

namespace {

class ToyBase : public ScriptClass<ToyBase, PepDLLDispatch, WrapperKind::Temporary, InitVarsKind::Host> {
 public:
  static void SetUp() {
    static const ScriptMethod<ToyBase> methods[] = {{"Ping", &ToyBase::Ping}, {"Shared", &ToyBase::Ping}};
    SetUpScriptClass<ToyBase>("ToyBase", "PepKBasic", methods);
  }
  int Ping(ROCParams*, ROCParam** result) {
    *result = newROCParam("base");
    return 0;
  }
};

class ToyDerived : public ScriptClass<ToyDerived, ToyBase, WrapperKind::Persistent, InitVarsKind::Empty> {
 public:
  static void SetUp() {
    // "Shared" repeats a name of ToyBase, so a call by that name shows whose rows are searched
    // first. "Twice" stands in two rows to show that a repeated name is not merged: the table
    // keeps four rows, not three.
    static const ScriptMethod<ToyDerived> methods[] = {
        {"Pong", &ToyDerived::Pong}, {"Shared", &ToyDerived::Pong}, {"Twice", &ToyDerived::Pong},
        {"Twice", &ToyDerived::Pong}};
    SetUpScriptClass<ToyDerived>("ToyDerived", "ToyBase", methods);
  }
  int Pong(ROCParams*, ROCParam** result) {
    *result = newROCParam(GetObject() ? "object" : "derived");
    return 0;
  }
};

class ScriptClassTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters: the record test expects the class set up last at the head of the class
    // list, with ToyBase as its next.
    ToyBase::SetUp();
    ToyDerived::SetUp();
    PepNewDllInfoTag("Toys", &const_cast<PepDllRegisterClass&>(ToyBase::Record()));
    PepNewDllInfoTag("Toys", &const_cast<PepDllRegisterClass&>(ToyDerived::Record()));
  }
  static void TearDownTestSuite() {
    PepForgetDll("Toys");
    PluginExitHandlers().RunAll();
  }
};

// The row with the null name that ends a table is counted too, so four methods give 5 and a table
// without methods gives 1.
size_t Rows(const PepFuncInfo* table) {
  size_t n = 0;
  while (table[n].name) ++n;
  return n + 1;
}

std::string Call(PepDispatch* wrapper, const char* method) {
  ROCParam* result = nullptr;
  int answer = wrapper->CallFunctionIndirect(method, nullptr, &result);
  // A non-zero answer means that the result holds an exception, so its kind is read instead of its
  // text. Either way the text is copied out before the result is deleted.
  std::string text = answer == 0 ? result->String() : std::string("error ") + result->ExceptionKind();
  deleteROCParam(result);
  return text;
}

}  // namespace

TEST_F(ScriptClassTest, RecordTablesAndRowsAreFilledAsRegistered) {
  const PepDllRegisterClass& record = ToyDerived::Record();
  EXPECT_STREQ(record.className, "ToyDerived");
  EXPECT_STREQ(record.baseClassName, "ToyBase");
  EXPECT_EQ(record.flags, 0x10001u);
  EXPECT_EQ(record.reserved, 0u);
  EXPECT_EQ(PluginClassList().Head(), &record);
  EXPECT_EQ(record.next, &ToyBase::Record());

  PepDispatch* wrapper = record.factory(nullptr);
  const PepFuncInfo* table = wrapper->GetMethodTable();
  EXPECT_EQ(Rows(table), 5u);
  EXPECT_STREQ(table[0].name, "Pong");
  EXPECT_EQ(table[0].flags, 1u);
  EXPECT_EQ(table[0].firstIndex, 0xFFFF);
  EXPECT_EQ(table[0].secondIndex, 0xFFFF);
  EXPECT_EQ(table[2].function, table[3].function);  // one name in two rows
  EXPECT_EQ(Rows(wrapper->GetSecondTable()), 1u);
  EXPECT_STREQ(wrapper->ClassName(), "ToyDerived");
  EXPECT_STREQ(wrapper->BaseClassName(), "ToyBase");
  wrapper->Release();
}

TEST_F(ScriptClassTest, WrapperKindInitVarsAndFactoryObject) {
  RIOObject object;
  PepDispatch* derived = ToyDerived::Factory(&object);
  PepDispatch* base = ToyBase::Factory(nullptr);
  EXPECT_FALSE(derived->isTemp());
  EXPECT_TRUE(base->isTemp());
  EXPECT_FALSE(derived->isScript());
  // The counter runs on from earlier calls, so the test compares with its value at this point.
  uint64_t before = PepHostInitVarsCalls();
  derived->InitVars();
  EXPECT_EQ(PepHostInitVarsCalls(), before);
  base->InitVars();
  EXPECT_EQ(PepHostInitVarsCalls(), before + 1);
  EXPECT_EQ(derived->GetObject(), &object);
  EXPECT_TRUE(PepIsKindOf(derived, "ToyBase"));
  EXPECT_TRUE(PepIsKindOf(derived, "PepKBasic"));
  EXPECT_FALSE(PepIsKindOf(base, "ToyDerived"));
  // The wrapper points at an object on the stack, so it is released before that object goes out of
  // scope.
  derived->Release();
  base->Release();
}

TEST_F(ScriptClassTest, HashTableIsBuiltOnceAndRebuiltOnRequest) {
  PepDispatch* a = ToyDerived::Factory(nullptr);
  PepDispatch* b = ToyDerived::Factory(nullptr);
  // The second wrapper gets the table built through the first, so the cache belongs to the class
  // and not to the wrapper. The count therefore rises here only while nothing before this test has
  // asked for ToyDerived's table.
  uint64_t builds = PepFuncHashTableBuildCount();
  PepFuncHashTable* first = a->GetHashTable();
  EXPECT_EQ(PepFuncHashTableBuildCount(), builds + 1);
  EXPECT_EQ(b->GetHashTable(), first);
  EXPECT_EQ(PepFuncHashTableBuildCount(), builds + 1);
  PepFuncHashTable* rebuilt = a->RebuildHashTable();
  EXPECT_EQ(PepFuncHashTableBuildCount(), builds + 2);
  EXPECT_EQ(ToyDerived::CachedHashTable(), rebuilt);
  EXPECT_EQ(b->GetHashTable(), rebuilt);
  a->Release();
  b->Release();
}

TEST_F(ScriptClassTest, CallsByNameReachOwnRowsThenBaseRows) {
  RIOObject object;
  PepDispatch* wrapper = ToyDerived::Factory(&object);
  EXPECT_EQ(Call(wrapper, "Pong"), "object");
  EXPECT_EQ(Call(wrapper, "Ping"), "base");    // from the base class's table
  EXPECT_EQ(Call(wrapper, "Shared"), "object");  // own row before the base's
  EXPECT_EQ(Call(wrapper, "Missing"), "error PepException");
  wrapper->Release();
}

TEST_F(ScriptClassTest, WrapperLosesItsObjectWhenTheObjectIsDestroyed) {
  auto* object = new RIOObject;
  PepDispatch* wrapper = ToyDerived::Factory(object);
  EXPECT_EQ(Dispatcher(object), wrapper);
  // The object goes first on purpose: the wrapper must survive it, drop its pointer and still
  // answer calls, now with the other text. It still needs its own Release.
  delete object;
  EXPECT_EQ(wrapper->GetObject(), nullptr);
  EXPECT_EQ(Call(wrapper, "Pong"), "derived");
  wrapper->Release();
}
