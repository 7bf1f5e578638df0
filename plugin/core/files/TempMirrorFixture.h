#pragma once
// Test fixture: a fresh local mirror in a temporary directory, made the
// mirror's root for the test's lifetime, with helpers to lay out files.

#include "platform/base/services/TempDirectory.h"
#include "plugin/core/files/LocalMirror.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

class TempMirrorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDirectory("kivo-mirror");
    ASSERT_FALSE(dir_.empty());
    root_ = std::make_unique<ScopedMirrorRoot>(wxString(dir_ + "/"));
  }
  void TearDown() override {
    root_.reset();
    wxFileName::Rmdir(dir_, wxPATH_RMDIR_RECURSIVE);
  }

  // Local path of a name relative to the mirror's root ("IF/BANKS/A.KPL").
  std::string Local(const std::string& relative) const { return dir_ + "/" + relative; }

  // Makes the directories of a relative path and, unless it ends in '/', the
  // file with the given bytes.
  void Put(const std::string& relative, const std::string& bytes = "data") {
    const std::string full = Local(relative);
    const auto slash = full.rfind('/');
    wxFileName::Mkdir(full.substr(0, slash), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (full.back() == '/') return;
    FILE* f = std::fopen(full.c_str(), "wb");
    ASSERT_NE(f, nullptr) << full;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  bool IsFile(const std::string& relative) const { return wxFileName::FileExists(Local(relative)); }
  bool IsDir(const std::string& relative) const { return wxFileName::DirExists(Local(relative)); }

  std::string dir_;
  std::unique_ptr<ScopedMirrorRoot> root_;
};
