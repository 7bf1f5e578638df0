/*
 * Runs the two password methods on files in a temporary mirror and compares their results as text.
 * Run builds the argument list, calls the method through a member pointer on a wrapper made for a
 * settings object, and turns the result, be it a value or an exception, into a string. The tests
 * cover matching of flags and group, rewriting a user, the length limits, argument types and a
 * list at another path.
 */
#include "plugin/core/settings/PepKivoSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/objects/ValueText.h"
#include "plugin/core/settings/Settings.h"
#include "plugin/core/files/TempMirrorFixture.h"

namespace {

class PepKivoSettingsTest : public TempMirrorFixture {
protected:
    void SetUp() override {
        TempMirrorFixture::SetUp();
        // Stands for the drive of the default path. Without it the list could not be created
        // there.
        Put("IF/");
        wrapper_ = static_cast<PepKivoSettings*>(PepKivoSettings::Factory(&settings_));
    }
    void TearDown() override {
        // The wrapper goes before the base fixture is torn down and before settings_, which it was
        // made for, is destroyed with the test object.
        wrapper_->Release();
        TempMirrorFixture::TearDown();
    }
    using Method = int (PepKivoSettings::*)(ROCParams*, ROCParam**);
    // user, password, then optional flags, group and path (-1 and null: absent).
    std::string Run(Method method, const char* user, const char* password, long flags = -1, long group = -1,
                    const char* path = nullptr) {
        ROCParams args;
        args.AddTail(newROCParam(user));
        args.AddTail(newROCParam(password));
        // Arguments go by position, so a gap before a later one is filled with 0. For flags this
        // changes nothing in a check, because 0 asks for no flag. For a group filled in because of
        // a path it does matter: the record must then have group 0.
        if (flags >= 0 || group >= 0 || path) args.AddTail(flags >= 0 ? newROCParam(flags) : newROCParam(0L));
        if (group >= 0 || path) args.AddTail(group >= 0 ? newROCParam(group) : newROCParam(0L));
        if (path) args.AddTail(newROCParam(path));
        ROCParam* result = nullptr;
        (wrapper_->*method)(&args, &result);
        std::string text = ValueText(result);
        deleteROCParam(result);
        return text;
    }
    std::string Check(const char* user, const char* password, long flags = -1, long group = -1) {
        return Run(&PepKivoSettings::CheckPassword, user, password, flags, group);
    }
    std::string Write(const char* user, const char* password, long flags = -1, long group = -1) {
        return Run(&PepKivoSettings::WritePassword, user, password, flags, group);
    }

    CSettings settings_;
    PepKivoSettings* wrapper_ = nullptr;
};

TEST_F(PepKivoSettingsTest, ChecksWhatWasWritten) {
    EXPECT_EQ(Check("anna", "pw"), "false");  // no list yet
    EXPECT_EQ(Write("anna", "pw", 0x6, 3), "true");
    // Written without flags and group, so both are stored as 0. That is why the cases below accept
    // "bert" with 0 and 0 and refuse flag 1.
    EXPECT_EQ(Write("bert", "other"), "true");
    struct Case {
        const char* user;
        const char* password;
        long flags, group;
        const char* answer;
    } cases[] = {
        {"anna", "pw", -1, -1, "true"},
        {"anna", "PW", -1, -1, "false"},
        {"Anna", "pw", -1, -1, "false"},       // names compare case-sensitively
        {"anna", "pw", 0x2, -1, "true"},       // every given flag is held
        {"anna", "pw", 0x9, -1, "false"},
        {"anna", "pw", 0x6, 3, "true"},
        {"anna", "pw", 0, 4, "false"},          // another group
        {"bert", "other", 0, 0, "true"},
        {"bert", "other", 1, -1, "false"},
        {"carl", "pw", -1, -1, "false"},
        {"anna", "pw-but-much-longer-than-any-field-could-hold", -1, -1, "false"},
    };
    // The record of "anna" holds flags 0x6 and group 3: 0x2 is part of the flags, while 0x9 shares
    // no bit with them. The last case is refused for its length before the list is opened.
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.user, c.password, c.flags, c.group), c.answer) << c.user << " " << c.password;
}

TEST_F(PepKivoSettingsTest, WritingAUserAgainKeepsOneRecordWithTheNewPassword) {
    ASSERT_EQ(Write("anna", "first"), "true");
    ASSERT_EQ(Write("anna", "second"), "true");
    EXPECT_EQ(Check("anna", "first"), "false");
    EXPECT_EQ(Check("anna", "second"), "true");
    FILE* f = std::fopen(Local("IF/Name.acl").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    // The header's 2 words and one record of 65 words make 268 bytes. An appended second record
    // would give 528.
    EXPECT_EQ(std::ftell(f), (2 + 65) * 4);
    std::fclose(f);
}

TEST_F(PepKivoSettingsTest, LengthsAreRefusedBeforeAnythingIsWritten) {
    // One text at the limit of 31 characters and one just beyond it.
    const std::string long31(31, 'p'), long32(32, 'p');
    EXPECT_EQ(Write("anna", long31.c_str()), "true");
    // Both texts are too long here, and the answer names the password because it is tested first.
    EXPECT_EQ(Write(long32.c_str(), long32.c_str()),
              "error: PepArgUserException PepKivoSettings::WritePassword \"Invalid password, maximum length exeeded!\" 5");
    EXPECT_EQ(Write(long32.c_str(), "pw"),
              "error: PepArgUserException PepKivoSettings::WritePassword \"Invalid user, maximum length exeeded!\" 5");
    // The refused writes left the earlier record as it was.
    EXPECT_EQ(Check("anna", long31.c_str()), "true");
}

TEST_F(PepKivoSettingsTest, ArgumentTypesAndAnotherPath) {
    ROCParams args;
    args.AddTail(newROCParam("anna"));
    // A number where the password string belongs. The type check answers before the list is
    // opened, so it does not matter that no list exists yet.
    args.AddTail(newROCParam(5L));
    ROCParam* result = nullptr;
    wrapper_->CheckPassword(&args, &result);
    EXPECT_EQ(ValueText(result), "error: PepArgTypeException PepKivoSettings::CheckPassword Password 5 2");
    deleteROCParam(result);

    // Neither opening for update nor creating the file works without the directory. The method
    // answers the value false and raises no exception.
    EXPECT_EQ(Run(&PepKivoSettings::WritePassword, "anna", "pw", 0, 0, "/CF/users.acl"), "false");  // no CF drive
    Put("CF/");
    EXPECT_EQ(Run(&PepKivoSettings::WritePassword, "anna", "pw", 0, 0, "/CF/users.acl"), "true");
    EXPECT_EQ(Run(&PepKivoSettings::CheckPassword, "anna", "pw", 0, 0, "/CF/users.acl"), "true");
    // Nothing in this test wrote to the default path, so the user is known only in the file on the
    // other drive.
    EXPECT_EQ(Check("anna", "pw"), "false");  // the default list is another file
}

}  // namespace
