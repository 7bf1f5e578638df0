/*
 * Checks binding, calling and unbinding of callback parameters against a table with two rows that
 * cannot be bound. A controller that records the values it hears shows which handler ran and when.
 * A second one then takes over the same parameters without being called.
 */
#include "plugin/model/parameters/CModuleController.h"

#include <gtest/gtest.h>

#include <vector>

#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

class CountingController : public CModuleController {
 public:
  int OnFirst(CParameter* parameter) {
    heard.push_back(parameter->Value.GetInteger());
    return 0;
  }
  // The added 1000 tells this handler's entries apart from those of OnFirst.
  int OnSecond(CParameter* parameter) {
    heard.push_back(1000 + parameter->Value.GetInteger());
    return 0;
  }
  std::vector<int32_t> heard;
};

// A pointer to a derived class's method may be cast to the base's pointer type, but it may only be
// called on an object of the derived class.
ControllerHandler Handler(int (CountingController::*handler)(CParameter*)) {
  return static_cast<ControllerHandler>(handler);
}

}  // namespace

TEST(ModuleController, BindingTableWithAMissingUuid) {
  CModule module;
  // The parameters hold 1, 2 and 3; the third is a plain CParameter and so must be refused.
  for (uint32_t i = 0; i < 3; ++i) {
    CParameter* parameter = static_cast<CParameter*>(i == 2 ? CParameter::Create() : CCallbackParameter::Create());
    parameter->Key = ParameterKey(i);
    parameter->Value.Assign(IntValue(static_cast<int32_t>(i + 1)));
    parameter->Flags |= CParameter::kDisableSend2PC;
    module.AddParameter(parameter);
  }
  const BindingRow table[] = {
      {{0x50000000, 0x1111, 0x2222, 0x3333}, Handler(&CountingController::OnFirst)},
      {{0x5000000A, 0x1111, 0x2222, 0x3333}, Handler(&CountingController::OnFirst)},  // no such parameter
      {{0x50000001, 0x1111, 0x2222, 0x3333}, Handler(&CountingController::OnSecond)},
      {{0x50000002, 0x1111, 0x2222, 0x3333}, Handler(&CountingController::OnSecond)},  // not a callback parameter
      {{0, 0, 0, 0}, nullptr},
  };
  CountingController controller;
  // The two unbound rows are the unknown UUID and the plain parameter; a failed row does not end
  // the walk.
  EXPECT_EQ(controller.BindCallbackParameters(&module, table, true), 2);
  // With callNow the handlers run in row order: 1 from OnFirst, then 1000 + 2 from OnSecond.
  EXPECT_EQ(controller.heard, (std::vector<int32_t>{1, 1002}));

  auto* first = static_cast<CCallbackParameter*>(module.ParameterAt(0));
  first->SetValue(IntValue(7));
  EXPECT_EQ(controller.heard.back(), 7);
  CountingController quiet;
  EXPECT_EQ(quiet.BindCallbackParameters(&module, table, false), 2);
  EXPECT_TRUE(quiet.heard.empty());
  // A later binding replaces the earlier controller, as a parameter holds just one.
  EXPECT_EQ(first->Controller, &quiet);

  EXPECT_EQ(quiet.UnbindCallbackParameters(&module, table), 2);
  EXPECT_EQ(first->Controller, nullptr);
  EXPECT_NE(first->Handler, nullptr);
  // The handler is still set, but without a controller OnChanged does not call it.
  first->SetValue(IntValue(9));
  EXPECT_TRUE(quiet.heard.empty());
  EXPECT_EQ(CModuleController().GetObjectType(), 54u);
}
