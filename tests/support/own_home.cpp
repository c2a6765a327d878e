// SPDX-License-Identifier: GPL-3.0-or-later
// Every test process runs with a HOME and an XDG_STATE_HOME of its own, in a fresh folder that
// goes when the tests end: nothing a test starts (the program, tmux, a shell) reaches the user's
// files, such as the backups in ~/.local/state/vrn718. A test that needs other values sets them
// itself, as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class OwnHome : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "vrn718-home-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            perror("mkdtemp");
            abort();
        }
        folder_ = pattern;
        std::filesystem::create_directory(folder_ / "home");
        setenv("HOME", (folder_ / "home").c_str(), 1);
        setenv("XDG_STATE_HOME", (folder_ / "home" / ".local" / "state").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

  private:
    std::filesystem::path folder_;
};

const ::testing::Environment* const kOwnHome = ::testing::AddGlobalTestEnvironment(new OwnHome);

}  // namespace
