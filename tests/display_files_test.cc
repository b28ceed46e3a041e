// The tables for UTF-8 terminals and the web, `--utf8` and `--html`, as the
// built program writes them: byte for byte on the test board and on a board
// of hostile names and titles, the same from `--all` as from single runs,
// and a failed one ending its conference's files.

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"
#include "tests/page_parts.h"
#include "tests/string_sink.h"

namespace {

std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

const std::string kTextRule = repeated("─", 74);

// The test board's conference 1, as DIR1.txt and DIR1.html show it.
const std::string kTestBoardText =
    "  # ║                Title                ║  Files ║        Bytes ║    "
    "DLs\n" +
    kTextRule + "\n" +
    "  1 │ Games and utilities                 │     42 │1.715.112.294 │    "
    "126\n"
    "  2 │ Misc                                │     42 │1.735.860.294 │    "
    "126\n"
    "  3 │ Tools                               │     42 │1.756.776.294 │    "
    "126\n"
    "  4 │ Duplicates                          │     42 │1.777.860.294 │    "
    "126\n"
    "  5 │ Duplicates                          │      0 │            0 │      "
    "0\n" +
    kTextRule + "\n" +
    "Fylox v1.1 - Quillworks                   ║    168 ║6.985.609.176 ║    "
    "504\n";

const std::string kTestBoardPage =
    page_head("Conference 1 - Games and fun", "Title") +
    page_row("1", "Games and utilities", "42", "1.715.112.294", "126") +
    page_row("2", "Misc", "42", "1.735.860.294", "126") +
    page_row("3", "Tools", "42", "1.756.776.294", "126") +
    page_row("4", "Duplicates", "42", "1.777.860.294", "126") +
    page_row("5", "Duplicates", "0", "0", "0") +
    page_foot("168", "6.985.609.176", "504");

TEST(DisplayFilesTest, ASingleRunWritesTheTextAndThePageAfterItsReports) {
  const Board board;
  const ChildOutcome outcome =
      run_detached({board.program, "1", "--html", "--utf8"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
  EXPECT_EQ(read_file(board.dir / "DIR1G"), kAnsiReport);
  EXPECT_EQ(read_file(board.dir / "DIR1.txt"), kTestBoardText);
  EXPECT_EQ(read_file(board.dir / "DIR1.html"), kTestBoardPage);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "■ File written successfully - DIR1G\n"
                       "■ File written successfully - DIR1.txt\n"
                       "■ File written successfully - DIR1.html\n"
                       "≡ Fylox completed\n"))
      << outcome.standard_error;

  // Each alone writes its own file only.
  const TempDirectory alone;
  const ChildOutcome text_only =
      run_detached({board.program, "1", "--utf8"}, alone.path);
  EXPECT_EQ(text_only.exit_code, 0);
  EXPECT_EQ(file_names_in(alone.path),
            (std::vector<std::string>{"DIR1", "DIR1.txt", "DIR1G"}));
  EXPECT_EQ(read_file(alone / "DIR1.txt"), kTestBoardText);
}

// A board whose names and titles hold what a terminal or a browser would
// act on, with a separator that markup gives a meaning.
struct HostileBoard {
  explicit HostileBoard(const std::string& separator_line) {
    program = dir / ("fylox" + std::string(kExecutableSuffix));
    write_file(program, read_file(kBinary));
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    BoardFiles files;
    files.configuration =
        configuration_text(dir / "files.dat", dir / "conf.dat", separator_line);
    files.areas =
        "FULL \x1b[31m<b>\"35\"</b>\x07 &amp; 3456789012345\r\n"
        "PLAI Plain\r\n";
    files.conference_data = conference_record(kLongName, {"FULL", "PLAI"}) +
                            conference_record("Empty\x0c", {"NONE", "ZERO"});
    files.filebase =
        filebase_records(2, "FULL", 600000) + filebase_records(1, "PLAI", 7);
    lay_out_board(dir.path, files);
  }
  TempDirectory dir;
  std::string program;
  // ESC, CR, LF, FF in a name longer than DIRALL's column.
  const std::string kLongName =
      "\x1b[5mA\r\nB\x0c<i>&\"" + std::string(200, 'n');
};

TEST(DisplayFilesTest, DataIsGlyphsInTheTextAndReferencesInThePage) {
  HostileBoard board("&\r\n");
  const ChildOutcome outcome =
      run_detached({board.program, "--all", "--summary", "--utf8", "--html"},
                   board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;

  const std::string title_text = "←[31m<b>\"35\"</b>• &amp; 34567890123";
  const std::string title_page =
      "←[31m&lt;b&gt;&quot;35&quot;&lt;/b&gt;• &amp;amp; 34567890123";
  EXPECT_EQ(read_file(board.dir / "DIR0.txt"),
            "  # ║                Title                ║  Files ║        "
            "Bytes ║    DLs\n" +
                kTextRule + "\n" + "  1 │ " + title_text +
                " │      2 │    1&200&000 │      2\n"
                "  2 │ Plain                               │      1 │"
                "            7 │      1\n" +
                kTextRule + "\n" +
                "Fylox v1.1 - Quillworks                   ║      3 ║    "
                "1&200&007 ║      3\n");
  const std::string name_page =
      "←[5mA♪◙B♀&lt;i&gt;&amp;&quot;" + std::string(200, 'n');
  EXPECT_EQ(read_file(board.dir / "DIR0.html"),
            page_head("Conference 0 - " + name_page, "Title") +
                page_row("1", title_page, "2", "1&amp;200&amp;000", "2") +
                page_row("2", "Plain", "1", "7", "1") +
                page_foot("3", "1&amp;200&amp;007", "3"));
  // A conference without titled areas: an empty body.
  EXPECT_EQ(
      read_file(board.dir / "DIR1.html"),
      page_head("Conference 1 - Empty♀", "Title") + page_foot("0", "0", "0"));

  const std::string board_rule = repeated("─", 76);
  EXPECT_EQ(read_file(board.dir / "DIRALL.txt"),
            "    # ║        Conference        ║     Files ║            Bytes "
            "║        DLs\n" +
                board_rule + "\n" +
                "    0 │ ←[5mA♪◙B♀<i>&\"nnnnnnnnnn │         3 │"
                "        1&200&007 │          3\n"
                "    1 │ Empty♀                   │         0 │"
                "                0 │          0\n" +
                board_rule + "\n" +
                "Fylox v1.1 - Quillworks          ║         3 ║        "
                "1&200&007 ║          3\n");
  EXPECT_EQ(read_file(board.dir / "DIRALL.html"),
            page_head("All conferences", "Conference") +
                page_row("0", name_page, "3", "1&amp;200&amp;007", "3") +
                page_row("1", "Empty♀", "0", "0", "0") +
                page_foot("3", "1&amp;200&amp;007", "3"));
}

TEST(DisplayFilesTest, ALineFeedOrNulSeparatorIsAGlyphOrEndsTheNumber) {
  struct Case {
    std::string separator_line;
    std::string grouped;  // 1,200,007 in a text cell
  };
  const Case cases[] = {{"\n", "        1◙200◙007"},
                        {"\"\r\n", "        1\"200\"007"},
                        {std::string("\0\r\n", 3), "                1"}};
  for (const Case& c : cases) {
    HostileBoard board(c.separator_line);
    // The run warns of a control character as the separator, and writes.
    run_detached({board.program, "--all", "--summary", "--utf8"},
                 board.dir.path);
    EXPECT_TRUE(
        contains(read_file(board.dir / "DIRALL.txt"), "║" + c.grouped + " ║"))
        << read_file(board.dir / "DIRALL.txt");
  }
}

// On a generated board, every conference's files from `--all` are those of
// its own run, and the text is the plain report in glyphs.
TEST(DisplayFilesTest, TheBoardRunWritesWhatEachConferencesOwnRunWrites) {
  const TempDirectory temp;
  const std::string board = temp / "board";
  const ChildOutcome made =
      run_detached({FYLOX_BOARD_WRITER, board, "--seed", "11", "--files",
                    "3000", "--conferences", "12"});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  const std::string program = board + "/fylox" + kExecutableSuffix;
  write_file(program, read_file(kBinary));
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  const std::string all = temp / "all";
  const std::string single = temp / "single";
  std::filesystem::create_directory(all);
  std::filesystem::create_directory(single);
  const ChildOutcome outcome =
      run_detached({program, "--all", "--utf8", "--html"}, all);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  int listed = 0;
  for (int n = 0; n < 12; ++n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists(all + "/DIR" + number)) continue;
    ++listed;
    const ChildOutcome own =
        run_detached({program, number, "--utf8", "--html"}, single);
    EXPECT_EQ(own.exit_code, 0) << own.standard_error;
    std::string plain = read_file(all + "/DIR" + number);
    plain.pop_back();  // the last blank
    std::string text;
    for (const char c : plain) {
      if (c == '\n') text += '\n';
      if (c == '\n' || c == '\r') continue;
      text += glyphs_of(std::string(1, c));
    }
    EXPECT_EQ(read_file(all + "/DIR" + number + ".txt"), text) << n;
  }
  EXPECT_GT(listed, 3);
  EXPECT_EQ(file_names_in(all), file_names_in(single));
  EXPECT_EQ(file_names_in(all).size(), 4u * listed);
  for (const std::string& name : file_names_in(all)) {
    EXPECT_EQ(read_file(all + "/" + name), read_file(single + "/" + name))
        << name;
  }
}

// A text and a page with another link are rewritten in place, whole: built
// in the writer's buffer as a report is, where a new file is written as it
// is drawn.
TEST(DisplayFilesTest, ATextAndAPageRewrittenInPlaceAreWhole) {
  const Board board;
  for (const char* name : {"DIR1.txt", "DIR1.html"}) {
    write_file(board.dir / name, std::string(300000, 'x'));
    std::filesystem::create_hard_link(
        board.dir / name, board.dir / ("linked-" + std::string(name)));
  }
  const ChildOutcome outcome =
      run_detached({board.program, "1", "--utf8", "--html"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(board.dir / "linked-DIR1.txt"), kTestBoardText);
  EXPECT_EQ(read_file(board.dir / "linked-DIR1.html"), kTestBoardPage);
  EXPECT_EQ(read_file(board.dir / "DIR1.html"), kTestBoardPage);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "■ File written successfully - DIR1.html\n"
                       "  rewritten in place: "))
      << outcome.standard_error;
}

// The first file of a conference's set that fails ends the set: the files
// after it keep their old content, and the run fails.
TEST(DisplayFilesTest, AFailedTextEndsItsConferencesFiles) {
  const Board board;
  std::filesystem::create_directory(board.dir / "DIR1.txt");
  write_file(board.dir / "DIR1.html", "old page");
  const ChildOutcome outcome =
      run_detached({board.program, "1", "--utf8", "--html"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "■ File written successfully - DIR1G\n"
                       "? Error opening file - DIR1.txt\n"
                       "  is a directory\n"))
      << outcome.standard_error;
  EXPECT_EQ(read_file(board.dir / "DIR1.html"), "old page");
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
}

// The check plans them in the run's order, and counts them for the board.
TEST(DisplayFilesTest, TheCheckPlansThemAsARunWouldWriteThem) {
  const Board board;
  write_file(board.dir / "DIR1.html", "old page");
  const ChildOutcome one = run_detached(
      {board.program, "--check", "1", "--html", "--utf8"}, board.dir.path);
  EXPECT_TRUE(contains(one.standard_output,
                       as_standard_output("  DIR1G   created\n"
                                          "  DIR1.txt created\n"
                                          "  DIR1.html replaced\n\n")))
      << one.standard_output;
  const ChildOutcome whole =
      run_detached({board.program, "--check", "--summary", "--utf8", "--html"},
                   board.dir.path);
  // Two listed conferences of four files each, and the board's four.
  EXPECT_TRUE(contains(whole.standard_output,
                       "11 created, 1 replaced, 0 rewritten in place, "
                       "0 refused"))
      << whole.standard_output;
  EXPECT_EQ(read_file(board.dir / "DIR1.html"), "old page");
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{"DIR1.html"});
}

}  // namespace
