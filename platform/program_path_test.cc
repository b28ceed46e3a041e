/*
 * Checks program_path against the system's own record of the running file and with a buffer too
 * small, then program_path_from_argv0 against a small directory tree. The fixture builds that tree
 * under /tmp and remembers the working directory, which its test changes and the teardown
 * restores. Expected paths are compared as text, so they start from a directory with its links
 * resolved.
 */
#include "platform/program_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "platform/linux/program_path-linux.h"

namespace {

// Gives the empty text when the path cannot be resolved.
std::string real(const std::string& path) {
  char full[PATH_MAX];
  return ::realpath(path.c_str(), full) != nullptr ? full : "";
}

TEST(ProgramPathTest, IsTheRunningFileNotTheCommandAsTyped) {
  char path[PATH_MAX];
  ASSERT_TRUE(program_path(path, sizeof path, "typed-name"));
  EXPECT_EQ(path[0], '/');
  EXPECT_EQ(std::string(path), real("/proc/self/exe"));
}

TEST(ProgramPathTest, TooSmallABufferIsAFailureNotATruncation) {
  // Filled beforehand, so the empty text afterwards shows that the failing call cleared it.
  char path[4] = "xyz";
  EXPECT_FALSE(program_path(path, sizeof path, "x"));
  EXPECT_STREQ(path, "");
}

class ArgvZeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fylox-path-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // /tmp may itself be a link, while getcwd reports the resolved directory.
    dir_ = real(pattern);
    ::mkdir((dir_ + "/bin").c_str(), 0755);
    ::mkdir((dir_ + "/other").c_str(), 0755);
    std::ofstream(dir_ + "/bin/tool") << "#!/bin/sh\n";
    ::chmod((dir_ + "/bin/tool").c_str(), 0755);
    // Created without execute permission, unlike bin/tool.
    std::ofstream(dir_ + "/other/tool") << "not executable\n";
    ::mkdir((dir_ + "/other/dirtool").c_str(), 0755);
    ASSERT_NE(::getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
  }
  void TearDown() override {
    // Leaves the tree before it is removed, so that later tests keep a working directory that
    // exists.
    ASSERT_EQ(::chdir(saved_cwd_), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string dir_;
  char saved_cwd_[PATH_MAX];
};

TEST_F(ArgvZeroTest, MadeAbsolute) {
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const std::string other = dir_ + "/other";
  // The unusable "tool" comes first, so finding bin/tool proves the search goes on past it.
  const std::string search = other + ":" + dir_ + "/bin";
  const struct {
    const char* argv0;
    const char* search_path;
    std::string expected;  // empty: not found
  } cases[] = {
      {"bin/tool", "", dir_ + "/bin/tool"},
      {"./bin/../bin/tool", "", dir_ + "/bin/tool"},
      {"tool", search.c_str(), dir_ + "/bin/tool"},  // skips the non-executable
      {"dirtool", other.c_str(), ""},  // a directory is no program
      {"tool", "", ""},
      {"missing", search.c_str(), ""},
      {"", search.c_str(), ""},
  };
  for (const auto& c : cases) {
    char out[PATH_MAX];
    const bool found =
        program_path_from_argv0(out, sizeof out, c.argv0, c.search_path);
    EXPECT_EQ(found, !c.expected.empty()) << c.argv0;
    // For a name not found this also checks that `out` was made empty.
    EXPECT_EQ(std::string(out), c.expected) << c.argv0;
  }
}

}  // namespace
