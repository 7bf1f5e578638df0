// The built plug-in as the host sees it: loaded, registered, used and unloaded.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/RegisteredObjectTypes.h"
#include "platform/base/services/TempDirectory.h"
#include "platform/hvwindows/HostProfilePath.h"

namespace {

using RegisterAll = int (*)(const char*);

struct Reply {
    ROCParam* value = nullptr;
    int code = 0;
    ~Reply() { deleteROCParam(value); }
};

int Call(PepDispatch* d, const char* method, ROCParams& args, Reply& r) {
    return r.code = d->CallFunctionIndirect(method, &args, &r.value);
}

// Whether the plug-in's file is still mapped into the process.
bool Mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(PEPSAMPLER_PATH) != std::string::npos) return true;
    return false;
}

void WriteProfile(const std::string& path, const char* lockAll) {
    std::ofstream(path) << "[Sampler]\nLockAll=" << lockAll << "\n";
    hvSetHostProfilePath(path.c_str());
}

TEST(PepSamplerProgramPlugin, LoadsRegistersOneClassAndOneTypeAndUnloads) {
    std::string profile = testing::TempDir() + "sampler-profile.ini";
    WriteProfile(profile, "1");
    size_t typesBefore = PepObjectTypeLog().size();
    void* handle = dlopen(PEPSAMPLER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_EQ(PepObjectTypeLog().size(), typesBefore + 1);
    const RegisteredObjectType& type = PepObjectTypeLog().back();
    EXPECT_EQ(type.name, "CSample");
    EXPECT_EQ(type.typeId, 5587);
    EXPECT_EQ(type.baseTypeId, 5500);
    RIOObject* sample = PepCreateRegisteredObject("CSample");
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->isCSample());
    EXPECT_EQ(sample->GetTypeID(), 5587);
    EXPECT_STREQ(sample->GetTypeName(), "CSample");
    delete sample;

    // Only the export is visible.
    auto registerAll = reinterpret_cast<RegisterAll>(dlsym(handle, "RegisterAllClasses"));
    ASSERT_NE(registerAll, nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN17PepSamplerProgram5SetUpEv"), nullptr);
    EXPECT_EQ(dlsym(handle, "RegisterClassRecord"), nullptr);
    PepClearRegistrationLog();
    EXPECT_EQ(registerAll("PepSamplerProgram"), 1);
    EXPECT_EQ(PepRegistrationLog(), std::vector<std::string>{"PepSamplerProgram"});
    const PepDllRegisterClass* record = PepFindClass("PepSamplerProgram");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->baseClassName, "PepDisplayObject");
    EXPECT_EQ(record->flags, 0x10001u);

    // An editor made by the host: LockAll from the profile locks its program.
    ROCAlgo owner;
    PepDispatch* editor = PepMakeWrapper("PepSamplerProgram", &owner);
    ASSERT_NE(editor, nullptr);
    {
        ROCParams args;
        args.AddTail(new ROCParam(static_cast<RIOObject*>(nullptr), nullptr));
        Reply r;
        ASSERT_EQ(Call(editor, "Create", args, r), 0);
        EXPECT_TRUE(r.value->Bool());
        ROCParams none;
        Reply locked;
        ASSERT_EQ(Call(editor, "IsLocked", none, locked), 0);
        EXPECT_TRUE(locked.value->Bool());
    }
    editor->DropHostRef();
    PepForgetDll("PepSamplerProgram");
    EXPECT_EQ(dlclose(handle), 0);
    EXPECT_FALSE(Mapped());
    hvSetHostProfilePath("");
}

TEST(PepSamplerProgramPlugin, LoadsAgainAfterUnloadingWithoutAnEditor) {
    for (int round = 0; round < 2; ++round) {
        void* handle = dlopen(PEPSAMPLER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto registerAll = reinterpret_cast<RegisterAll>(dlsym(handle, "RegisterAllClasses"));
        PepClearRegistrationLog();
        EXPECT_EQ(registerAll("PepSamplerProgram"), 1);
        EXPECT_EQ(PepRegistrationLog().size(), 1u);
        PepForgetDll("PepSamplerProgram");
        EXPECT_EQ(dlclose(handle), 0);
        EXPECT_FALSE(Mapped());
    }
}

TEST(PepSamplerProgramPlugin, BothPlugInsLoadTogetherWithTheirOwnClassLists) {
    void* kivo = dlopen(PEPKIVO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(kivo, nullptr) << dlerror();
    void* sampler = dlopen(PEPSAMPLER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sampler, nullptr) << dlerror();
    auto kivoAll = reinterpret_cast<RegisterAll>(dlsym(kivo, "RegisterAllClasses"));
    auto samplerAll = reinterpret_cast<RegisterAll>(dlsym(sampler, "RegisterAllClasses"));
    ASSERT_NE(kivoAll, nullptr);
    ASSERT_NE(samplerAll, nullptr);
    EXPECT_NE(kivoAll, samplerAll);
    PepClearRegistrationLog();
    EXPECT_EQ(samplerAll("PepSamplerProgram"), 1);
    EXPECT_EQ(PepRegistrationLog(), std::vector<std::string>{"PepSamplerProgram"});
    PepClearRegistrationLog();
    EXPECT_EQ(kivoAll("PepKivo"), 1);
    std::vector<std::string> kivoClasses = PepRegistrationLog();
    EXPECT_FALSE(kivoClasses.empty());
    for (const std::string& c : kivoClasses) EXPECT_NE(c, "PepSamplerProgram");
    PepForgetDll("PepSamplerProgram");
    PepForgetDll("PepKivo");
    EXPECT_EQ(dlclose(sampler), 0);
    EXPECT_EQ(dlclose(kivo), 0);
}

// A mono 16-bit WAV file of a 441 Hz sine at 44.1 kHz.
void WriteTone(const std::string& path, uint32_t frames) {
    std::ofstream out(path, std::ios::binary);
    auto word = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
    };
    out << "RIFF";
    word(36 + frames * 2, 4);
    out << "WAVEfmt ";
    word(16, 4), word(1, 2), word(1, 2), word(44100, 4), word(88200, 4), word(2, 2), word(16, 2);
    out << "data";
    word(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        word(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441 * i / 44100.0))), 2);
}

// Pitch workers run on threads of their own, whose code lies in the plug-in:
// unloading must end every one entirely first, whether it is still
// calculating or has finished and waits to be released, and must not wait
// for one that cannot end while the library unloads. Each round is a process
// that ends as a host does: the plug-in unloads, wxWidgets is cleaned up, the
// process exits. A worker thread still ending then crashes it; one waited for
// in vain hangs it.
void CalculateAndUnload(const std::string& tone, bool whileCalculating) {
    alarm(20);  // a hang ends the process as a failure
    {
        wxInitializer wx;  // threads need the host's wxWidgets set up
        if (!wx.IsOk()) std::exit(3);
        void* handle = dlopen(PEPSAMPLER_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle) std::exit(4);
        auto registerAll = reinterpret_cast<RegisterAll>(dlsym(handle, "RegisterAllClasses"));
        if (registerAll("PepSamplerProgram") != 1) std::exit(5);
        ROCAlgo owner;
        PepDispatch* editor = PepMakeWrapper("PepSamplerProgram", &owner);
        if (!editor) std::exit(6);
        {
            ROCParams args;
            args.AddTail(new ROCParam(tone.c_str()));
            Reply sample;
            if (Call(editor, "ReadTempSample", args, sample) != 0 || sample.value->Type() != ROC_OBJECT) std::exit(7);
            ROCParams calc;
            calc.AddTail(new ROCParam(*sample.value));
            Reply started;
            if (Call(editor, "CalcSamplePitch", calc, started) != 0 || !started.value->Bool()) std::exit(8);
        }
        if (!whileCalculating) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        editor->DropHostRef();
        PepForgetDll("PepSamplerProgram");
        if (dlclose(handle) != 0 || Mapped()) std::exit(9);
    }
    std::exit(0);
}

TEST(PepSamplerProgramPlugin, UnloadEndsEveryPitchWorkerBeforeTheProcessEnds) {
    const std::string dir = MakeTempDirectory("pitch-unload");
    ASSERT_FALSE(dir.empty());
    const std::string tone = dir + "/tone.wav";
    WriteTone(tone, 44100);
    for (int round = 0; round < 8; ++round)
        EXPECT_EXIT(CalculateAndUnload(tone, round % 2 == 1), ::testing::ExitedWithCode(0), "") << round;
    std::remove(tone.c_str());
    rmdir(dir.c_str());
}

}  // namespace
