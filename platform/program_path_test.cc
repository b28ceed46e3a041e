/*
 * Checks how the program finds the path of its own file, both from the system's record and from
 * argv[0] with a search path. The first two tests call program_path in the test process and
 * compare it with /proc/self/exe. The fixture builds a small directory tree for the argv[0] cases,
 * each of which runs in a child started in that tree and is judged by what the child prints.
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
#include "tests/child_process.h"

namespace {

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
  // Filled beforehand, so the empty text below can only come from the call clearing it.
  char path[4] = "xyz";
  EXPECT_FALSE(program_path(path, sizeof path, "x"));
  EXPECT_STREQ(path, "");
}

class ArgvZeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fylox-path-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // Resolved, since the expected paths are built on it and a /tmp that is a link would otherwise
    // make them differ from the child's current directory.
    dir_ = real(pattern);
    ::mkdir((dir_ + "/bin").c_str(), 0755);
    ::mkdir((dir_ + "/other").c_str(), 0755);
    std::ofstream(dir_ + "/bin/tool") << "#!/bin/sh\n";
    ::chmod((dir_ + "/bin/tool").c_str(), 0755);
    // A file created this way gets no execute bit, and no chmod follows.
    std::ofstream(dir_ + "/other/tool") << "not executable\n";
    ::mkdir((dir_ + "/other/dirtool").c_str(), 0755);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string dir_;
};

// A relative argv[0] is taken from the current directory (a child's).
TEST_F(ArgvZeroTest, MadeAbsolute) {
  const std::string other = dir_ + "/other";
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
    const ChildOutcome found = run_function_in_directory(dir_, [&] {
      char out[PATH_MAX];
      // On failure the buffer is printed too, so "not found, ''" proves both the false return and
      // the emptied buffer.
      return program_path_from_argv0(out, sizeof out, c.argv0, c.search_path)
                 ? std::string(out)
                 : "not found, '" + std::string(out) + "'";
    });
    EXPECT_EQ(found.exit_code, 0) << c.argv0;
    EXPECT_EQ(found.standard_output,
              c.expected.empty() ? "not found, ''" : c.expected)
        << c.argv0;
  }
}

}  // namespace
