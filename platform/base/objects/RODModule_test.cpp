// Host modules: children found by context id, parameters by key, and the
// pads that hold their values and DSP addresses.
#include <gtest/gtest.h>

#include "platform/base/pads/ParameterPad.h"
#include "platform/base/objects/RODModule.h"

namespace {

TEST(RODModule, ChildrenByContextIDDepthFirst) {
  HostAlgorithm root, a, deep, b;
  a.GetModule()->SetContextID(5);
  deep.GetModule()->SetContextID(7);
  b.GetModule()->SetContextID(7);
  root.GetModule()->AddChild(a.GetModule());
  a.GetModule()->AddChild(deep.GetModule());
  root.GetModule()->AddChild(b.GetModule());
  EXPECT_EQ(root.GetModule()->ChildByPCID(5, true), a.GetModule());
  EXPECT_EQ(root.GetModule()->ChildByPCID(7, true), deep.GetModule());  // under the first child first
  EXPECT_EQ(root.GetModule()->ChildByPCID(7, false), b.GetModule());
  EXPECT_EQ(root.GetModule()->ChildByPCID(0, true), nullptr);  // the root carries none
  {
    HostAlgorithm gone;
    gone.GetModule()->SetContextID(9);
    root.GetModule()->AddChild(gone.GetModule());
  }
  EXPECT_EQ(root.GetModule()->ChildByPCID(9, true), nullptr);
  EXPECT_EQ(root.GetModule()->Children().size(), 2u);
}

TEST(RODModule, ParametersByKeyAndTheirPads) {
  RODModule module("m");
  const uint8_t one[16] = {1}, two[16] = {2}, three[16] = {3};
  ROCParameter* first = module.AddParameter(one, "First");
  ROCParameter* second = module.AddParameter(two, "Second");
  EXPECT_EQ(module.ParameterByUUID(two), second);
  EXPECT_EQ(module.ParameterByUUID(one), first);
  EXPECT_EQ(module.ParameterByUUID(three), nullptr);
  EXPECT_EQ(first->module, &module);

  ParameterPad pad(ROCParam(42));
  pad.SetDSPWords({1, 2, 3, 4, 5, 6, 7});  // the odd last word is no record
  uint32_t records[4] = {};
  EXPECT_EQ(pad.GetDSPAdresses(records, 2), 3);  // the full count, two filled
  EXPECT_EQ(records[0], 1u);
  EXPECT_EQ(records[3], 4u);
  EXPECT_EQ(pad.HeldValue()->Int(), 42);
  EXPECT_EQ(pad.LinkHolder(), nullptr);
  pad.Link(&module);
  ASSERT_NE(pad.LinkHolder(), nullptr);
  EXPECT_EQ(pad.LinkHolder()->front(), &module);
}

}  // namespace
