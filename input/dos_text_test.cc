#include "input/dos_text.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"

namespace {

// Every line `dos_text_read_line` gives for `bytes` with a buffer of `size`.
std::vector<std::string> lines_of(const std::string& bytes, size_t size) {
  TempDirectory temp;
  write_file(temp / "text", bytes);
  DosText text{};
  EXPECT_TRUE(dos_text_open(&text, (temp / "text").c_str()));
  std::vector<std::string> lines;
  char line[300];
  while (dos_text_read_line(&text, line, size)) {
    lines.emplace_back(line);
  }
  EXPECT_TRUE(dos_text_close(&text));
  return lines;
}

TEST(DosTextTest, ReadsLinesAsDosWritesThem) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string bytes;
    size_t size;
    Lines lines;
  } cases[] = {
      {"one\ntwo\n", 80, Lines{"one\n", "two\n"}},
      {"one\r\ntwo\r\n", 80, Lines{"one\n", "two\n"}},
      {"a\rb\r\r\nc", 80, Lines{"ab\n", "c"}},             // every CR goes
      {"one\ntwo\x1Athree\n", 80, Lines{"one\n", "two"}},  // Ctrl-Z ends
      {"\x1A"
       "one\n",
       80, Lines{}},
      {"\n\n", 80, Lines{"\n", "\n"}},
      {"", 80, Lines{}},
      // A line longer than the buffer spills into the next read.
      {"abcdefgh\nij\n", 5, Lines{"abcd", "efgh", "\n", "ij\n"}},
      {std::string(300, 'x') + "\n", 256,
       Lines{std::string(255, 'x'), std::string(45, 'x') + "\n"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of(c.bytes, c.size), c.lines) << c.bytes;
  }
}

TEST(DosTextTest, KeepsNulBytesInTheBuffer) {
  TempDirectory temp;
  write_file(temp / "text", std::string("ab\0cd\nx\n", 8));
  DosText text{};
  ASSERT_TRUE(dos_text_open(&text, (temp / "text").c_str()));
  char line[80];
  ASSERT_TRUE(dos_text_read_line(&text, line, sizeof line));
  EXPECT_EQ(std::string(line, 6), std::string("ab\0cd\n", 6));
  ASSERT_TRUE(dos_text_read_line(&text, line, sizeof line));
  EXPECT_STREQ(line, "x\n");
  dos_text_close(&text);
}

TEST(DosTextTest, RewindReadsFromTheStartAgainEvenAfterCtrlZ) {
  TempDirectory temp;
  write_file(temp / "text", "one\r\n\x1Atwo\n");
  DosText text{};
  ASSERT_TRUE(dos_text_open(&text, (temp / "text").c_str()));
  char line[80];
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(dos_text_read_line(&text, line, sizeof line));
    EXPECT_STREQ(line, "one\n");
    EXPECT_FALSE(dos_text_read_line(&text, line, sizeof line));
    dos_text_rewind(&text);
  }
  dos_text_close(&text);
}

}  // namespace
