/*
 * Runs the script methods against a simulated instrument whose drives are backed by real files. A
 * helper builds the argument list, runs one method and turns its result or exception into text, so
 * that each check compares a single string. The tests cover searches and their lists, copies with
 * progress, volume values, argument errors, and what a closed or null instrument answers.
 */
#include "plugin/core/instrument/DeviceFileMethods.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/services/ProgressIndicator.h"
#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/instrument/SimPipeFixture.h"

namespace {

namespace M = DeviceFileMethods;
using Method = int (*)(CInstrument*, ROCParams*, ROCParam**);

// What a method answered: the result's text, or the exception with its arguments.
std::string Answer(int code, ROCParam* result) {
    // A nonzero code comes with an exception value, written as its kind and then its arguments,
    // separated by spaces.
    if (code != 0) {
        if (!result) return "error without a value";
        std::string text = result->ExceptionKind();
        for (const std::string& arg : result->ExceptionArgs()) text += " " + arg;
        return text;
    }
    // A method may succeed without setting a result, as the path test does.
    if (!result) return "none";
    switch (result->Type()) {
    case ROC_BOOL: return result->Bool() ? "true" : "false";
    case ROC_INT: return std::to_string(result->Long());
    default: return "type " + std::to_string(result->Type());
    }
}

// Connects an instrument to the simulated pipe and keeps two script objects: module is accepted as
// a progress target, plain is refused as one.
class DeviceFileMethodsTest : public SimPipeFixture {
protected:
    void SetUp() override {
        // The base fixture must run first, since it provides the client that is moved into the
        // instrument on the next line.
        SimPipeFixture::SetUp();
        instrument.SetPipeClient(std::move(client));
        ProgressIndicator::ResetCounts();
        // The test's own host references keep both objects alive after the parameters that carry
        // them are released; TearDown drops them.
        module->AddHostRef();
        plain->AddHostRef();
    }
    void TearDown() override {
        module->DropHostRef();
        plain->DropHostRef();
        // The instrument lets go of its client before the base fixture is taken down.
        instrument.SetPipeClient(nullptr);
        SimPipeFixture::TearDown();
    }
    // The path starts with the drive's name: "IF/A/one.kpf" is what the methods see as
    // /IF/A/one.kpf.
    void Put(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(Drive(relative)).parent_path());
        drives.Write("sim/" + relative, bytes);
    }
    // Calls a method with the given arguments (taken over) and answers its answer.
    std::string Call(Method method, std::initializer_list<ROCParam*> values, CInstrument* on = nullptr) {
        ROCParams args;
        for (ROCParam* value : values) args.AddTail(value);
        ROCParam* result = nullptr;
        // Null stands for the fixture's instrument here, so a null instrument cannot be tested
        // through this helper.
        int code = method(on ? on : &instrument, &args, &result);
        std::string text = Answer(code, result);
        deleteROCParam(result);
        return text;
    }
    // Makes a new parameter each time, because a call takes over the ones it is given.
    ROCParam* Module() { return new ROCParam(module->Target(), module); }

    CInstrument instrument;
    PepScriptObject* module = PepScriptObject::NewModule();
    PepScriptObject* plain = new PepScriptObject();
    ScratchDir pc;
};

TEST_F(DeviceFileMethodsTest, SearchesClearTheirListAndAreReadByIndex) {
    Put("IF/A/one.kpf", "1");
    Put("IF/A/Sub/two.kpf", "22");
    Put("IF/A/Sub/x.txt", "x");
    EXPECT_EQ(Call(M::USBFindFiles, {new ROCParam(0), new ROCParam("/IF/A/Sub/"), new ROCParam("*.*")}), "2");
    // The same search again answers 2 and not 4, since the list is emptied first.
    EXPECT_EQ(Call(M::USBFindFiles, {new ROCParam(0), new ROCParam("/IF/A/Sub/"), new ROCParam("*.*")}), "2");
    // Ten lists exist, so 9 is the last valid index; 10 and -1 both answer -1.
    EXPECT_EQ(Call(M::USBFindFiles, {new ROCParam(10), new ROCParam("/IF/A/"), new ROCParam("*")}), "-1");
    EXPECT_EQ(Call(M::USBFindFiles, {new ROCParam(-1), new ROCParam("/IF/A/"), new ROCParam("*")}), "-1");
    // The two refused searches left list 0 with its records.
    EXPECT_EQ(instrument.Searches(0)->Count(), 2u);
    // The instrument's FAT drive reports the dot entries of a sub-folder too.
    EXPECT_EQ(Call(M::USBFindFolder, {new ROCParam(1), new ROCParam("/IF/A/"), new ROCParam("*")}), "3");
    // One match lies in the folder and one in Sub; the upper-case pattern finds both lower-case
    // names.
    EXPECT_EQ(Call(M::USBFindFilesRecursive, {new ROCParam(9), new ROCParam("/IF/A/"), new ROCParam("*.KPF")}), "2");

    // Starting values that differ from those of the records, so that an unwanted write would show.
    ROCParam* name = new ROCParam("unchanged");
    ROCParam* size = new ROCParam(-5);
    // Each call takes over one reference; the test keeps its own.
    auto keep = [](ROCParam* value) {
        value->AddRef();
        return value;
    };
    // The list holds two records, so index 2 is just past its end and Name stays untouched.
    EXPECT_EQ(Call(M::SearchResultByIndex, {new ROCParam(9), new ROCParam(2), keep(name), keep(size)}), "false");
    EXPECT_STREQ(name->String(), "unchanged");
    EXPECT_EQ(Call(M::SearchResultByIndex, {new ROCParam(9), new ROCParam(1), keep(name), keep(size)}), "true");
    // The name is relative to the searched folder, whose own file comes first at index 0.
    EXPECT_STREQ(name->String(), "Sub/two.kpf");
    EXPECT_EQ(size->Long(), 2);
    EXPECT_EQ(Call(M::SearchResultByIndex, {new ROCParam(9), new ROCParam(0), keep(name)}), "true");
    EXPECT_STREQ(name->String(), "one.kpf");
    EXPECT_EQ(size->Long(), 2);  // without Size only Name is set
    EXPECT_EQ(Call(M::SearchResultByIndex, {new ROCParam(10), new ROCParam(0), keep(name)}), "false");
    EXPECT_EQ(Call(M::SearchResultByIndex, {new ROCParam(9), new ROCParam(-1), keep(name)}), "false");
    // Gives up the test's own references, the last ones left after the calls.
    deleteROCParam(name);
    deleteROCParam(size);
}

TEST_F(DeviceFileMethodsTest, CopiesVolumesFoldersAndFormat) {
    const std::string local = pc.Write("song.kpf", std::string(5000, 's'));
    EXPECT_EQ(Call(M::USBCopyFile2Kivo, {new ROCParam(local.c_str()), new ROCParam("/CF/song.kpf")}), "true");
    std::vector<std::string> progress;
    ProgressIndicator::SetObserver([&](const std::string& line) { progress.push_back(line); });
    EXPECT_EQ(Call(M::USBCopyFile2PC, {new ROCParam("/CF/song.kpf"), new ROCParam(pc.Path("back.kpf").c_str())}),
              "true");
    // The observer refers to the local vector, so it must be removed before that goes out of
    // scope.
    ProgressIndicator::SetObserver(nullptr);
    EXPECT_EQ(progress.at(1), "progress /CF/song.kpf 0/5000");  // the size looked up without Size
    EXPECT_EQ(pc.Read("back.kpf"), std::string(5000, 's'));

    server().SetVolumeSize("CF", 100000);
    EXPECT_EQ(Call(M::USBGetVolumeSize, {new ROCParam("/CF/")}), "100000");
    // The 5000 bytes of song.kpf copied above are taken off the 100000.
    EXPECT_EQ(Call(M::USBGetVolumeAvailableSize, {new ROCParam("/CF/")}), "95000");
    EXPECT_EQ(Call(M::USBGetVolumeStatus, {new ROCParam("/CF/")}), "0");
    EXPECT_EQ(Call(M::USBCreateDir, {new ROCParam("/CF/D")}), "true");
    EXPECT_EQ(Call(M::USBDeleteDir, {new ROCParam("/CF/D")}), "true");
    EXPECT_EQ(Call(M::USBDeleteFile, {new ROCParam("/CF/song.kpf")}), "true");
    // The file went with the call before, so deleting it again answers false.
    EXPECT_EQ(Call(M::USBDeleteFile, {new ROCParam("/CF/song.kpf")}), "false");
    EXPECT_EQ(Call(M::USBFormat, {new ROCParam("/CF"), Module()}), "true");
    // The module records the calls it receives: formatting opens with a start that names the path
    // and ends with a stop.
    EXPECT_EQ(module->Calls().front(), "OnKivoProgressStart(\"/CF\", 100)");
    EXPECT_EQ(module->Calls().back(), "OnKivoProgressStop()");
    EXPECT_EQ(Call(M::Test, {new ROCParam("/IF/Perf/Song.kpf")}), "none");
}

TEST_F(DeviceFileMethodsTest, ArgumentErrorsAndWhatAClosedInstrumentAnswers) {
    // One call with its arguments and the expected text. The argument pointers are given away when
    // the case runs, so a case can run only once.
    struct Case {
        const char* name;
        Method method;
        std::vector<ROCParam*> args;
        std::string answer;
    };
    ROCParam* none = new ROCParam(static_cast<RIOObject*>(nullptr), nullptr);
    // The argument list takes over one reference when the case runs; this second one is dropped
    // after the loop.
    none->AddRef();
    std::vector<Case> cases;
    // The two numbers at the end are the expected type and the position: Filter should have been a
    // string (5) in third place.
    cases.push_back({"missing filter", M::USBFindFiles, {new ROCParam(0), new ROCParam("/IF/")},
                     "PepArgTypeException PepKivo::USBFindFiles Filter 5 3"});
    cases.push_back({"index of the wrong type", M::USBFindFolder, {new ROCParam("0"), new ROCParam("/IF/"), new ROCParam("*")},
                     "PepArgTypeException PepKivo::USBFindFolder SearchIndex 1 1"});
    // This exception names the type found, then the type wanted, then the position.
    cases.push_back({"callback not a host module", M::USBCopyFile2Kivo,
                     {new ROCParam("a"), new ROCParam("/IF/a"), new ROCParam(plain->Target(), plain)},
                     "PepArgPTypeException PepKivo::USBCopyFile2Kivo PepScriptObject ROCAlgo 3"});
    cases.push_back({"callback of the wrong type", M::USBFormat, {new ROCParam("/IF"), new ROCParam(3)},
                     "PepArgTypeException PepKivo::USBFormat KivoCallBack 11 2"});
    // The third argument is taken as Size, so a string there is refused although Size is optional.
    cases.push_back({"size of the wrong type", M::USBCopyFile2PC,
                     {new ROCParam("/IF/a"), new ROCParam("a"), new ROCParam("big")},
                     "PepArgTypeException PepKivo::USBCopyFile2PC Size 1 3"});
    cases.push_back({"name of the wrong type", M::SearchResultByIndex, {new ROCParam(0), new ROCParam(0), new ROCParam(1)},
                     "PepArgTypeException PepKivo::SearchResultByIndex Name 5 3"});
    cases.push_back({"an empty object shows no progress", M::USBCreateDir, {new ROCParam("/IF/E"), none}, "true"});
    // Every case runs on the connected instrument, so the errors come from the arguments alone.
    for (Case& c : cases) {
        ROCParams args;
        for (ROCParam* value : c.args) args.AddTail(value);
        ROCParam* result = nullptr;
        int code = c.method(&instrument, &args, &result);
        EXPECT_EQ(Answer(code, result), c.answer) << c.name;
        deleteROCParam(result);
    }
    deleteROCParam(none);
    // Counts were reset in SetUp. Neither the refused calls nor the folder made with an empty
    // object started a progress display.
    EXPECT_EQ(ProgressIndicator::Starts(), 0u);

    // A closed instrument, and a wrapper whose instrument is gone.
    instrument.SetPipeClient(nullptr);
    // Clears the log so that the last check of this test sees only requests sent after the client
    // was removed.
    sim->ClearLog();
    // Without a client the searches find 0 records, volume values are 0 and copies answer false;
    // none of them raises an exception.
    EXPECT_EQ(Call(M::USBFindFiles, {new ROCParam(0), new ROCParam("/IF/"), new ROCParam("*")}), "0");
    EXPECT_EQ(Call(M::USBGetVolumeSize, {new ROCParam("/IF/")}), "0");
    EXPECT_EQ(Call(M::USBCopyFile2PC, {new ROCParam("/IF/a"), new ROCParam("a")}), "false");
    // Called directly, because the helper would put the fixture's instrument in place of null.
    ROCParams args;
    args.AddTail(new ROCParam("/IF/"));
    ROCParam* result = nullptr;
    int code = M::USBGetVolumeStatus(nullptr, &args, &result);
    EXPECT_EQ(Answer(code, result), "0");
    deleteROCParam(result);
    // The old result was just released, so the pointer is reset before the next call; the same
    // argument list serves both calls.
    result = nullptr;
    code = M::USBFormat(nullptr, &args, &result);
    EXPECT_EQ(Answer(code, result), "false");
    deleteROCParam(result);
    // None of the calls on the closed or null instrument reached the simulated device.
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
