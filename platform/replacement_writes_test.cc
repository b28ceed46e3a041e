#include "platform/file_replacement.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/file.h"
#include "tests/board_files.h"

namespace {

namespace fs = std::filesystem;

// Content handed over in parts is compared as it comes: the new file is
// made at the first part that differs and given the old file's bytes
// before it, so nothing is made while the parts match, and the result is
// the whole content wherever the difference lies. An old file that held
// it all is left as it was, its last write time too.
TEST(ReplacementWritesTest, ContentInPartsIsComparedAsItComes) {
  const std::vector<std::string> parts = {"head|", "row one|", "row two|",
                                          "foot"};
  const struct {
    std::string old;
    size_t made_at;  // the part at which a temporary file appears, or none
  } cases[] = {{"head|row one|row two|foot", 4},
               {"head|row one|row 2|foot", 2},
               {"head|row one|row two|foot and more", 4},
               {"head|row one|", 2},
               {"Head|row one|row two|foot", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old);
    TempDirectory temp;
    const std::string path = temp / "DIRALL";
    write_file(path, c.old);
    // An hour old, so that any write to it would show.
    fs::last_write_time(path,
                        fs::last_write_time(path) - std::chrono::hours(1));
    const fs::file_time_type written = fs::last_write_time(path);
    FileIdentity before{};
    ASSERT_TRUE(file_identity_at(path.c_str(), &before));
    FileReplacement file;
    ASSERT_TRUE(
        replacement_open(&file, path.c_str(), nullptr, 0, SameContent::kKeep));
    for (size_t i = 0; i < parts.size(); ++i) {
      ASSERT_TRUE(
          replacement_write_part(&file, parts[i].data(), parts[i].size()));
      EXPECT_EQ(file_names_in(temp.path).size(), i >= c.made_at ? 2u : 1u)
          << "after part " << i;
    }
    FileReplacement* files[] = {&file};
    ASSERT_EQ(replacement_commit_in_order(files, 1), 1);
    EXPECT_EQ(read_file(path), "head|row one|row two|foot");
    const bool same =
        c.made_at == parts.size() && c.old == "head|row one|row two|foot";
    EXPECT_EQ(replacement_result(&file).unchanged, same);
    FileIdentity after{};
    ASSERT_TRUE(file_identity_at(path.c_str(), &after));
    EXPECT_EQ(same_file(after, before), same);
    EXPECT_EQ(fs::last_write_time(path) == written, same);
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIRALL"});
  }
}

}  // namespace
