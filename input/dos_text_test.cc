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

// Lines read in pieces of the file's buffer come out as the plain rule
// says, whatever falls at a piece's edge: every CR goes, a Ctrl-Z ends the
// text, and a line ends after its LF or when the line's room is full.
TEST(DosTextTest, LinesAcrossTheBuffersRefillsFollowTheRule) {
  std::string bytes;
  uint32_t seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t pick = (seed >> 16) % 23;
    bytes += pick == 0 ? '\r' : pick < 3 ? '\n' : static_cast<char>('a' + pick);
  }
  const std::string with_end = bytes + "\x1A" + "after\n";
  for (const size_t size : {2, 7, 80, 256}) {
    std::vector<std::string> expected;
    std::string current;
    for (const char c : bytes) {
      if (c == '\r') continue;
      current += c;
      if (c == '\n' || current.size() + 1 == size) {
        expected.push_back(current);
        current.clear();
      }
    }
    if (!current.empty()) expected.push_back(current);
    EXPECT_EQ(lines_of(with_end, size), expected) << size;
  }
}

TEST(DosTextTest, KeepsNulBytesInTheBuffer) {
  TempDirectory temp;
  write_file(temp / "text", std::string("ab\0cd\nx\n", 8));
  DosText text{};
  ASSERT_TRUE(dos_text_open(&text, (temp / "text").c_str()));
  char line[80];
  // The count of bytes stored is the line's length, the NUL's included.
  ASSERT_EQ(dos_text_read_line(&text, line, sizeof line), 6u);
  EXPECT_EQ(std::string(line, 6), std::string("ab\0cd\n", 6));
  ASSERT_EQ(dos_text_read_line(&text, line, sizeof line), 2u);
  EXPECT_STREQ(line, "x\n");
  EXPECT_EQ(dos_text_read_line(&text, line, sizeof line), 0u);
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
