/*
 * Checks how the paths of a run's inputs are derived, read and opened, and how a failure reaches
 * the console. The tests of opening write data files into a TempDirectory, name them in the
 * configuration of a BoardFiles and build an OpenBoard from it, then compare its status, console
 * and RunFiles with what is expected. A refused configuration shows as status 1 and the two lines
 * that error() builds. Missing companion files are tested differently, by a second, direct call of
 * open_inputs on a board already opened.
 */
#include "input/input_files.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/console_script.h"
#include "tests/open_board.h"

namespace {

std::string companion(const std::string& program, const char* letters) {
  char out[kPathCapacity];
  EXPECT_TRUE(companion_path(program.c_str(), letters, out, sizeof out));
  return out;
}

// Only the last dot of the file name counts: fylox.x86.bin loses .bin and keeps .x86, while the
// dots of bbs.d and BBS.D belong to folders. Both kinds of slash separate folders here.
TEST(CompanionPathTest, ReplacesOrAddsTheExtension) {
  const struct {
    const char* program;
    const char* letters;
    const char* expected;
  } cases[] = {
      {"C:\\BBS\\FYLOX.EXE", "CFG", "C:\\BBS\\FYLOX.CFG"},
      {"C:\\BBS\\FYLOX.EXE", "ARE", "C:\\BBS\\FYLOX.ARE"},
      {"/srv/bbs/fylox", "CFG", "/srv/bbs/fylox.CFG"},
      {"/srv/bbs.d/fylox", "ARE", "/srv/bbs.d/fylox.ARE"},
      {"C:\\BBS.D\\FYLOX", "CFG", "C:\\BBS.D\\FYLOX.CFG"},
      {"/srv/bbs/fylox.x86.bin", "CFG", "/srv/bbs/fylox.x86.CFG"},
      {"fylox", "CFG", "fylox.CFG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(companion(c.program, c.letters), c.expected) << c.program;
  }
  // The result needs 15 bytes with its NUL and has 10; the refusal also empties the buffer.
  char small[10];
  EXPECT_FALSE(companion_path("/srv/fylox", "CFG", small, sizeof small));
  EXPECT_STREQ(small, "");
}

// The failure line and the reason line under it, in red.
std::vector<ConsoleOp> error(const std::string& what, const std::string& path,
                             const std::string& reason) {
  return {{OpKind::kForeground, 4, ""},
          {OpKind::kText, 0,
           "? Error " + what + " file - " + path + "\n\r  " + reason + "\n\r"}};
}

TEST(OpenInputsTest, OpensAllThreeWhateverTheCaseOfTheirPaths) {
  TempDirectory data;
  // The names on disk differ in case from those in the configuration, so opening them has to look
  // past the case.
  write_file(data / "Files.Dat", "");
  write_file(data / "conf.DAT", "");
  BoardFiles board;
  board.configuration =
      configuration_text(data / "files.dat", data / "CONF.dat", ".\r\n");
  OpenBoard opened(board);
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.console, std::vector<ConsoleOp>{})
      << describe(opened.console);
  EXPECT_EQ(opened.run->files.separator, '.');
  EXPECT_TRUE(opened.run->files.areas.file.open);
  EXPECT_TRUE(opened.run->files.conference_data.open);
  EXPECT_TRUE(opened.run->files.filebase.open);
  // The path is kept as derived from the program's name, in its lower case, although the board's
  // file is FYLOX.ARE.
  EXPECT_EQ(std::string(opened.run->files.areas_path),
            opened.directory / "fylox.ARE");
}

// Only the first character is taken, so a blank after the comma does not matter. A carriage return
// before the line end is gone by the time the line is looked at, so an empty line gives the line
// end either way. A last line without a line end still counts as the third.
TEST(OpenInputsTest, TakesTheSeparatorRawFromTheThirdLine) {
  const struct {
    std::string line;
    char separator;
  } cases[] = {
      {",\n", ','},
      {".\n", '.'},
      {", \n", ','},
      {"x\n", 'x'},
      {"\n", '\n'},  // an empty line: its line end is the
                     // separator
      {"\r\n", '\n'},
      {"'", '\''},
  };
  for (const auto& c : cases) {
    TempDirectory data;
    write_file(data / "f", "");
    write_file(data / "c", "");
    BoardFiles board;
    board.configuration = configuration_text(data / "f", data / "c", c.line);
    OpenBoard opened(board);
    EXPECT_EQ(opened.status, 0) << describe(opened.console);
    EXPECT_EQ(opened.run->files.separator, c.separator) << c.line;
  }
}

// The paths are shown as opened: upper-cased, their last character gone;
// the reason line under it shows the path as the configuration writes it,
// blanks and case as they are, and which line that is.
TEST(OpenInputsTest, NamesThePathThatCouldNotBeOpened) {
  TempDirectory data;
  write_file(data / "files", "");
  write_file(data / "conf", "");
  std::filesystem::create_directory(data / "folder");
  const std::string long_line = "/" + std::string(84, 'a') + "\n";
  const std::string in_conf = " (line 2 of fylox.CFG): ";
  const std::string in_files = " (line 1 of fylox.CFG): ";
  const struct {
    std::string configuration;
    std::string shown;
    std::string reason;
  } cases[] = {
    {configuration_text(data / "files", "c:\\bbs\\conf.dat"),
     "C:\\BBS\\CONF.DAT", "\"c:\\bbs\\conf.dat\"" + in_conf + "no such file"},
#if !defined(_WIN32)  // Windows itself drops the blanks at a name's end.
    {configuration_text(data / "files", data / "conf  "),
     upper(data / "conf  "),
     "\"" + data / "conf  " + "\"" + in_conf + "no such file"},
    {configuration_text(data / "folder", data / "conf"), upper(data / "folder"),
     "\"" + data / "folder" + "\"" + in_files + "is a directory"},
    {configuration_text("/dev/null", data / "conf"), "/DEV/NULL",
     "\"/dev/null\"" + in_files + "not a regular file"},
#endif
    {configuration_text(data / "gone.dat", data / "conf"),
     upper(data / "gone.dat"),
     "\"" + data / "gone.dat" + "\"" + in_files + "no such file"},
    // A line longer than the 79 characters of DOS is one path, not two.
    {long_line + "/conf\n,\n", "/CONF", "\"/conf\"" + in_conf + "no such file"},
  };
  for (const auto& c : cases) {
    BoardFiles board;
    board.configuration = c.configuration;
    OpenBoard opened(board);
    EXPECT_EQ(opened.status, 1) << c.configuration;
    EXPECT_EQ(opened.console, error("opening", c.shown, c.reason))
        << describe(opened.console);
  }
}

// A line is read whole up to its line end, which is all that is dropped
// of it; one longer than 4095 characters is refused, never read as two.
TEST(OpenInputsTest, ReadsEachLineWholeAndRefusesOneTooLong) {
  TempDirectory data;
  const std::string name(100, 'n');
  write_file(data / name, "");
  write_file(data / "c", "");
  const std::string configuration_error = "? Error reading file - ";
  const auto too_long = [](int line) {
    return "line " + std::to_string(line) + " is longer than 4095 characters";
  };
  const std::string path = data / name;
  // The longest path a line holds: slashes, which count for one, up to a
  // file that is there.
  const std::string longest =
      data.path + std::string(4095 - data.path.size() - 1, '/') + "c";
  // The cases lie on both sides of the limit. With a folder path of 20 characters, `longest` is 20
  // + 4074 slashes + 1 = 4095 characters and passes with its line end, while 4096 are refused.
  // That holds for the third line too, though only its first character would be used.
  const struct {
    std::string configuration;
    bool opens;
    int too_long;  // the line refused, if any
  } cases[] = {
    {path + "\r\n" + path + "\r\n,\r\n", true, 0},
    // A NUL ends a path, and no character before it is dropped.
    {path + std::string("\0old\n", 5) + data / "c\n,\n", true, 0},
    {std::string(4096, 'a') + "\n/c\n,\n", false, 1},
    {path + "\n" + std::string(5000, 'a') + "\n,\n", false, 2},
    {path + "\n" + path + "\n" + std::string(4096, ','), false, 3},
#if !defined(_WIN32)  // a path this long is Linux's and not Windows's
    {longest + "\n" + longest + "\r\n,", true, 0},
#endif
  };
  for (const auto& c : cases) {
    BoardFiles board;
    board.configuration = c.configuration;
    OpenBoard opened(board);
    // Cut to 40 characters, as a failing case would otherwise print thousands.
    const std::string shown = c.configuration.substr(0, 40);
    EXPECT_EQ(opened.status, c.opens ? 0 : 1) << shown;
    if (c.opens) {
      EXPECT_EQ(opened.console, std::vector<ConsoleOp>{})
          << describe(opened.console);
      EXPECT_EQ(opened.run->files.separator, ',');
    }
    if (c.too_long != 0) {
      EXPECT_EQ(opened.console, error("reading", opened.directory / "fylox.CFG",
                                      too_long(c.too_long)))
          << describe(opened.console);
    }
  }
}

TEST(OpenInputsTest, NamesAMissingCompanionFileByItsDerivedPath) {
  for (const std::string missing : {"FYLOX.CFG", "FYLOX.ARE"}) {
    TempDirectory data;
    write_file(data / "f", "");
    write_file(data / "c", "");
    BoardFiles board;
    board.configuration = configuration_text(data / "f", data / "c");
    OpenBoard opened(board);
    // The board opened everything, so its files are closed before the same RunFiles is filled a
    // second time.
    close_inputs(&opened.run->files);
    ASSERT_EQ(::unlink((opened.directory / missing).c_str()), 0);
    const std::string program = opened.directory / "fylox";
    // Called directly, so that the failure itself is seen and not just the words made of it. A
    // missing areas file ends the call before either data file is opened.
    const InputFailure failure =
        open_inputs(&opened.run->files, program.c_str());
    EXPECT_EQ(failure.fault, InputFault::kOpen) << missing;
    EXPECT_EQ(failure.file, missing == "FYLOX.CFG" ? InputName::kConfiguration
                                                   : InputName::kAreas);
    char reason[64];
    file_error_reason(failure.error, reason, sizeof reason);
    EXPECT_STREQ(reason, "no such file");
    // Dropping the 6 characters of "FYLOX." leaves CFG or ARE, which is expected after the
    // program's path as that is written.
    EXPECT_EQ(std::string(missing == "FYLOX.CFG"
                              ? opened.run->files.configuration_path
                              : opened.run->files.areas_path),
              program + "." + missing.substr(6));
  }
}

TEST(OpenInputsTest, RefusesAConfigurationOfFewerThanThreeLines) {
  TempDirectory data;
  write_file(data / "f", "");
  write_file(data / "c", "");
  const std::string two_lines = data / "f\n" + data.path + "/c\n";
  // An empty line is still a line, so a lone line end counts 1. The byte 1A ends a DOS text: in
  // the last case the separator's line stands behind it and is not read, which leaves 2.
  const struct {
    std::string text;
    int lines;
  } cases[] = {
      {"", 0},
      {"\n", 1},
      {data / "f\n", 1},
      {two_lines, 2},
      {two_lines + "\x1A,\n", 2},
  };
  for (const auto& c : cases) {
    BoardFiles board;
    // The empty text is given as a lone 1A, which reads as no lines at all.
    board.configuration = c.text.empty() ? std::string("\x1A") : c.text;
    OpenBoard opened(board);
    EXPECT_EQ(opened.status, 1) << c.text;
    EXPECT_EQ(opened.console,
              error("reading", opened.directory / "fylox.CFG",
                    "it has " + std::to_string(c.lines) +
                        " of its 3 lines (filebase, conference data file, "
                        "separator)"))
        << describe(opened.console);
  }
}

}  // namespace
