// The built plug-in as the host sees it: loaded, registered, used and unloaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/RegisteredObjectTypes.h"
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

}  // namespace
