/*
 * Checks that the statement switches the host's profile path and goes back, and that bad arguments
 * leave the path alone. The path outlives each interpreter, so the test sets it first and clears
 * it last.
 */
#include "platform/base/nimbo/ProfileStatement.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/hvwindows/HostProfilePath.h"

namespace {

TEST(ProfileStatement, SwitchesTheHostProfileAndGoesBack) {
  hvSetHostProfilePath("started.ini");
  std::ostringstream out, err;
  NimboInterpreter nimbo(out, err);
  AddProfileStatement(nimbo);
  nimbo.RunLine("profile \"other.ini\"", 1);
  EXPECT_EQ(hvGetHostProfilePath(), "other.ini");
  nimbo.RunLine("profile", 2);
  EXPECT_EQ(hvGetHostProfilePath(), "started.ini");
  EXPECT_EQ(out.str(), "");
  // A fresh interpreter for each bad line, so Failed() speaks of that line alone.
  for (const char* bad : {"profile 3", "profile \"\""}) {
    std::ostringstream badOut, badErr;
    NimboInterpreter fresh(badOut, badErr);
    AddProfileStatement(fresh);
    fresh.RunLine(bad, 1);
    EXPECT_TRUE(fresh.Failed()) << bad;
    EXPECT_EQ(hvGetHostProfilePath(), "started.ini") << bad;
  }
  hvSetHostProfilePath("");
}

}  // namespace
