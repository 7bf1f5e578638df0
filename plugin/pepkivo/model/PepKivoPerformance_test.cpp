// PepKivoPerformance's rows: module lists, deletion, saving, and the DSP
// mapping file against host modules of a stand-in project.
#include <gtest/gtest.h>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/pads/HostSignals.h"
#include "platform/base/pads/ParameterPad.h"
#include "platform/base/objects/RODModule.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

namespace {

class PerformanceRows : public ModelScriptFixture {
 protected:
  // Sets the first and last key words. The two between stay 0, which the expected file contents
  // below rely on.
  CParameter* AddParameter(CModule* module, uint32_t firstWord) {
    auto* p = new CParameter();
    p->Key.uuid[0] = firstWord;
    p->Key.uuid[3] = 0xABCD;
    module->AddParameter(p);
    return p;
  }
  CModule* AddModule(int32_t contextID) {
    auto* module = static_cast<CModule*>(CModule::Create());
    // The ContextID is set before the module is appended and attached, so the engine already sees
    // the right one.
    module->SetContextID(contextID);
    performance_.AppendModule(module);
    module->AttachToPerformance(&performance_);
    return module;
  }
  // A host parameter of the module with the key of p; its pad answers words.
  void HostParameter(RODModule* module, const CParameter* p, std::vector<uint32_t> words, bool withPad = true) {
    // The host parameter gets the key in byte form, the same form CreateDSPMapping uses to look it
    // up.
    const hvUuid uuid = p->Key.GetUuid();
    ROCParameter* host = module->AddParameter(uuid.bytes, "host");
    if (!withPad) return;
    pads_.push_back(std::make_unique<ParameterPad>());
    pads_.back()->SetDSPWords(std::move(words));
    // The host parameter gets a plain pointer, so pads_ has to keep the pad alive until the
    // mapping is written.
    host->pad = pads_.back().get();
  }

  // Members are destroyed in reverse order, so the engine outlives the performance and can still
  // take calls while the modules go.
  RecordingMidiEngine engine_;
  CPerformance performance_;
  std::vector<std::unique_ptr<ParameterPad>> pads_;
};

TEST_F(PerformanceRows, CreateDSPMappingWritesEveryParameterTheProjectAddresses) {
  HostAlgorithm project, child, lost;
  // This ContextID is what pairs the host child with the module made by AddModule(3) below.
  child.GetModule()->SetContextID(3);
  project.GetModule()->AddChild(child.GetModule());
  CParameter* own = AddParameter(&performance_, 0x11);
  CModule* three = AddModule(3);
  CParameter* mapped = AddParameter(three, 0x31);
  CParameter* unknown = AddParameter(three, 0x32);  // no host parameter: skipped
  CParameter* padless = AddParameter(three, 0x33);  // a host parameter without pad: skipped
  CParameter* empty = AddParameter(three, 0x34);    // a pad without addresses: skipped
  CParameter* elsewhere = AddParameter(AddModule(4), 0x41);  // no host child of ContextID 4: skipped
  // The words go in pairs, a DSP number and then an address, so this parameter has two records.
  HostParameter(project.GetModule(), own, {1, 0x10, 2, 0x20});
  HostParameter(child.GetModule(), mapped, {5, 0x50});
  HostParameter(child.GetModule(), padless, {}, false);
  HostParameter(child.GetModule(), empty, {});
  HostParameter(project.GetModule(), elsewhere, {7, 0x70});  // on the wrong host module
  (void)unknown;

  // Earlier host calls are forgotten, so the list compared below holds those of the mapping alone.
  HostClearSignals();
  performance_.Info.Name.SetCString("Map");
  Put("IF/Map/Map44100.KDP");  // the DSP image of the default rate
  EXPECT_EQ(Text(&performance_, "CreateDSPMapping", {new ROCParam(&project, nullptr), newROCParam("/IF/Map/Map44100.sz")}),
            "true");
  EXPECT_EQ(HostSimCalls(), std::vector<int>{28});
  // The first line is the performance's own parameter: its key, ContextID 0, a count of 2 and two
  // pairs. The second belongs to module 3 with a single pair, and the end mark follows. The four
  // skipped parameters leave no trace.
  const Words expected{0x11, 0, 0, 0xABCD, 0, 2, 1, 0x10, 2, 0x20,  //
                       0x31, 0, 0, 0xABCD, 3, 1, 5, 0x50,           //
                       0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(ReadWords("IF/Map/Map44100.sz"), expected);

  // Read back as the performance's DSP step reads its mapping file.
  own->DspLinks.Clear();
  EXPECT_TRUE(performance_.LoadDSPDump());
  ASSERT_EQ(own->DspLinks.GetCount(), 2u);
  EXPECT_EQ(own->DspLinks.GetLinks()[1].address, 0x20u);
  EXPECT_EQ(mapped->DspLinks.GetCount(), 1u);
  EXPECT_EQ(mapped->DspLinks.GetLinks()[0].dsp, 5u);
}

TEST_F(PerformanceRows, CreateDSPMappingEdges) {
  HostAlgorithm project;
  CParameter* many = AddParameter(&performance_, 0x11);
  std::vector<uint32_t> words;
  // Makes 600 pairs, 88 more than one parameter may write.
  for (uint32_t i = 0; i < 600; ++i) words.insert(words.end(), {1, i});
  HostParameter(project.GetModule(), many, words);
  Call(&performance_, "CreateDSPMapping", {new ROCParam(&project, nullptr), newROCParam(Local("big.sz").c_str())});
  const Words big = ReadWords("big.sz");
  // Six head words, 1024 words of pairs and the five of the end mark make 1035.
  ASSERT_EQ(big.size(), 6u + 2 * 512 + 5);  // at most 512 records, whatever the pad has
  // The count follows the four key words and the ContextID. It must give the reduced number, or a
  // reader would run past the pairs.
  EXPECT_EQ(big[5], 512u);

  CPerformance bare;
  Call(&bare, "CreateDSPMapping", {new ROCParam(&project, nullptr), newROCParam(Local("end.sz").c_str())});
  EXPECT_EQ(ReadWords("end.sz").size(), 5u);  // 20 bytes: the end record alone

  HostClearSignals();
  EXPECT_EQ(Text(&performance_, "CreateDSPMapping",
                 {new ROCParam(&project, nullptr), newROCParam(Local("no/such/dir/x.sz").c_str())}),
            "false");
  EXPECT_EQ(HostSimCalls(), std::vector<int>{28});  // called before the open
  // An object of the wrong class, which passes the type check but not the class check.
  ROCPad pad;
  // The cases are a wrong type, a wrong class, a null object and a wrong second argument. In a
  // type error the last number is the argument's position and the one before it the expected type.
  const struct {
    std::vector<ROCParam*> args;
    const char* answer;
  } refusals[] = {
      {{newROCParam(3), newROCParam("x")}, "PepArgTypeException PepKivoPerformance::CreateDSPMapping Project 11 1"},
      {{new ROCParam(&pad, nullptr), newROCParam("x")},
       "PepArgPTypeException PepKivoPerformance::CreateDSPMapping ROCPad ROCAlgo 1"},
      {{Nothing(), newROCParam("x")}, "PepArgValueException PepKivoPerformance::CreateDSPMapping Project 1"},
      {{new ROCParam(&project, nullptr), newROCParam(1)},
       "PepArgTypeException PepKivoPerformance::CreateDSPMapping Path 5 2"},
  };
  for (const auto& r : refusals) {
    ROCParams list;
    for (ROCParam* a : r.args) list.AddTail(a);
    EXPECT_EQ(ValueText(CallWith(&performance_, "CreateDSPMapping", list)), std::string("error: ") + r.answer);
  }
}

TEST_F(PerformanceRows, ModulesComeAndGoAsTheEngineMustSeeThem) {
  CModule* first = AddModule(3);
  AddModule(124);
  // The answer is the count from before the change, while the list already has its two new
  // modules.
  EXPECT_EQ(Text(&performance_, "ModuleCount", {newROCParam(4)}), "2");
  ASSERT_EQ(performance_.ModuleCount(), 4);
  EXPECT_EQ(performance_.ModuleAt(3)->Owner, nullptr);  // new places get modules without owner
  EXPECT_EQ(Text(&performance_, "ModuleCount", {newROCParam(-1)}), "4");
  EXPECT_EQ(performance_.ModuleCount(), 4);
  // Cleared after the list has grown, so what follows records the removals alone.
  engine_.calls.clear();
  // The removals run from the end: first the two added modules with ContextID 0, then 124. Module
  // 3 stays.
  Call(&performance_, "ModuleCount", {newROCParam(1)});
  EXPECT_EQ(performance_.ModuleCount(), 1);
  // The MIDI module left the engine before it was deleted.
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"DetachModule 0", "DetachModule 0", "DetachModule 124",
                                                     "AttachPerformance"}));
  EXPECT_EQ(engine_.MidiModule(), nullptr);

  // The performance counts as a module by class, but it is not in its own list and must survive
  // the call.
  EXPECT_EQ(Text(&performance_, "DeleteModule", {Obj(&performance_)}), "false");
  // A module that sits in another performance's list is refused as well, and that list stays
  // whole.
  CPerformance other;
  auto* stranger = static_cast<CModule*>(CModule::Create());
  other.AppendModule(stranger);
  EXPECT_EQ(Text(&performance_, "DeleteModule", {Obj(stranger)}), "false");
  EXPECT_EQ(other.ModuleCount(), 1);
  EXPECT_EQ(Text(&performance_, "DeleteModule", {Nothing()}), "false");
  EXPECT_EQ(Text(&performance_, "DeleteModule", {Obj(first)}), "true");
  EXPECT_EQ(performance_.ModuleCount(), 0);

  // With the list empty, a lookup by the performance's own UUID and ContextID 0 still finds the
  // performance itself.
  EXPECT_EQ(Call(&performance_, "ModuleByUUID", {newROCParam("{A139A11D-C316-4181-ABCC-04BA89B92875}"), newROCParam(0)})
                ->Object(),
            &performance_);
  EXPECT_EQ(Text(&performance_, "ModuleByContextID", {newROCParam(0)}), "<PepKivoPerformance>");
  EXPECT_EQ(Text(&performance_, "Kivo"), "null");
  RIOObject* made = Call(&performance_, "CreateDevice")->Object();
  // The list was empty, so the new device has index 0. It has an owner at once, unlike the modules
  // ModuleCount adds.
  EXPECT_EQ(Text(&performance_, "ModuleByIndex", {newROCParam(0)}), "<PepKivoDevice>");
  EXPECT_EQ(static_cast<CModule*>(made)->Owner, &performance_);
}

TEST_F(PerformanceRows, ADeviceSavesItsBodyAloneTheBaseSavesItTyped) {
  CDevice* device = static_cast<CDevice*>(Call(&performance_, "CreateDevice")->Object());
  ASSERT_NE(device, nullptr);
  device->Info.Name.SetCString("Dev");
  EXPECT_EQ(Text(device, "Save", {newROCParam(Local("body.kdv").c_str())}), "true");
  // A second wrapper of the base class around the same device, so that the base's Save runs and
  // not the device's own.
  PepDispatch* base = PepMakeWrapper("PepKivoBase", device);
  ROCParams args;
  args.AddTail(newROCParam(Local("typed.kdv").c_str()));
  ROCParam* result = nullptr;
  base->CallFunctionIndirect("Save", &args, &result);
  EXPECT_EQ(ValueText(result), "true");
  deleteROCParam(result);
  // The earlier result was given up above, so the pointer is reset before the next call fills it.
  result = nullptr;
  ROCParams classArgs;
  base->CallFunctionIndirect("ClassID", &classArgs, &result);
  EXPECT_EQ(ValueText(result), "30");
  deleteROCParam(result);
  // Gives up the reference held on the wrapper made by hand above. The device itself is still used
  // below.
  base->DropHostRef();
  const Words body = ReadWords("body.kdv"), typed = ReadWords("typed.kdv");
  // Stops the test here if nothing was written, since the lines below read the first word and step
  // past it.
  ASSERT_FALSE(typed.empty());
  EXPECT_EQ(typed[0], 30u);
  // The typed file is the class ID, 30, followed by exactly the words the device's own Save
  // writes.
  EXPECT_EQ(Words(typed.begin() + 1, typed.end()), body);
  EXPECT_EQ(Text(device, "Save", {newROCParam(Local("no/dir/x").c_str())}), "false");
  // A slash is put in after a bare drive prefix, while a path that already has its slashes comes
  // back unchanged.
  EXPECT_EQ(PepKivoBase::JoinedPath("C:x.kdv"), "C:/x.kdv");
  EXPECT_EQ(PepKivoBase::JoinedPath("/IF/Dev/x.kdv"), "/IF/Dev/x.kdv");
}

}  // namespace
