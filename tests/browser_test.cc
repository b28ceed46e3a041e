// The web pages as a browser reads them: a board whose names and titles
// hold markup, references, quotes and control bytes, its pages loaded in
// headless Chromium, and the document the browser built compared with the
// plain reports. `make setup-test` installs Chromium and tidy; without them
// these tests fail rather than pass unseen.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"
#include "tests/string_sink.h"

namespace {

constexpr char kChromium[] = "/usr/bin/chromium";
constexpr char kTidy[] = "/usr/bin/tidy";

// What a page's document holds: every element in document order, the
// heading's text, and the text of each cell of each row of the table's body
// and foot, references read back.
struct Document {
  std::vector<std::string> elements;
  std::string heading;
  std::vector<std::vector<std::string>> body;
  std::vector<std::string> foot;
};

std::string read_references(const std::string& text) {
  static const std::pair<const char*, const char*> kReferences[] = {
      {"&amp;", "&"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&nbsp;", "\xC2\xA0"}};
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool read = false;
    for (const auto& [reference, character] : kReferences) {
      const std::string name = reference;
      if (text.compare(at, name.size(), name) == 0) {
        out += character;
        at += name.size();
        read = true;
        break;
      }
    }
    if (!read) out += text[at++];
  }
  return out;
}

// The browser's serialisation of its document, read back: tags and text.
Document read_document(const std::string& dom) {
  Document document;
  enum class Part { kOther, kHeading, kBody, kFoot } part = Part::kOther;
  std::string* cell = nullptr;
  for (size_t at = 0; at < dom.size();) {
    if (dom[at] != '<') {
      const size_t end = dom.find('<', at);
      const std::string text = read_references(dom.substr(at, end - at));
      if (cell != nullptr) *cell += text;
      if (part == Part::kHeading) document.heading += text;
      at = end == std::string::npos ? dom.size() : end;
      continue;
    }
    const size_t end = dom.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = dom.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.empty() || tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    std::string name = tag.substr(closing ? 1 : 0);
    name = name.substr(0, name.find_first_of(" /"));
    if (closing) {
      if (name == "td" || name == "th") cell = nullptr;
      if (name == "h1" || name == "tbody" || name == "tfoot") {
        part = Part::kOther;
      }
      continue;
    }
    document.elements.push_back(name);
    if (name == "h1") part = Part::kHeading;
    if (name == "tbody") part = Part::kBody;
    if (name == "tfoot") part = Part::kFoot;
    if (name == "tr" && part == Part::kBody) document.body.emplace_back();
    if (name == "td" && part == Part::kBody) {
      document.body.back().emplace_back();
      cell = &document.body.back().back();
    }
    if (name == "td" && part == Part::kFoot) {
      document.foot.emplace_back();
      cell = &document.foot.back();
    }
  }
  return document;
}

// The elements of a page of `rows` rows, and of nothing else.
std::vector<std::string> page_elements(size_t rows) {
  std::vector<std::string> elements = {
      "html", "head", "meta",  "meta",  "title", "style",
      "body", "h1",   "table", "thead", "tr",    "th",
      "th",   "th",   "th",    "th",    "tbody"};
  for (size_t i = 0; i < rows; ++i) {
    for (const char* name : {"tr", "td", "td", "td", "td", "td"}) {
      elements.push_back(name);
    }
  }
  for (const char* name : {"tfoot", "tr", "td", "td", "td", "td"}) {
    elements.push_back(name);
  }
  return elements;
}

std::vector<std::string> split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t next; (next = text.find(by, at)) != std::string::npos;
       at = next + by.size()) {
    parts.push_back(text.substr(at, next - at));
  }
  parts.push_back(text.substr(at));
  return parts;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of a code page 437 table's rows and of its footer, as text:
// each between column lines, blanks around it dropped, as its glyphs.
struct PlainTable {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> footer;  // the label, then the numbers
};

PlainTable read_plain_table(const std::string& report) {
  std::vector<std::string> lines = split(report, "\r\n");
  // The last line's end is followed by a blank (DIR<n>) or nothing.
  lines.pop_back();
  PlainTable table;
  for (size_t i = 2; i + 2 < lines.size(); ++i) {
    std::vector<std::string> cells;
    for (const std::string& cell : split(lines[i], "\xB3")) {
      cells.push_back(glyphs_of(trimmed(cell)));
    }
    table.rows.push_back(cells);
  }
  for (const std::string& cell : split(lines.back(), "\xBA")) {
    table.footer.push_back(glyphs_of(trimmed(cell)));
  }
  return table;
}

struct Loaded {
  Document document;
  std::string tidy;  // what tidy found, when it found anything
};

Loaded load(const std::string& page, const std::string& profile) {
  Loaded loaded;
  const ChildOutcome browser = run_detached_slow(
      {kChromium, "--headless", "--no-sandbox", "--disable-gpu",
       "--user-data-dir=" + profile, "--dump-dom", "file://" + page},
      ".", 120);
  EXPECT_EQ(browser.exit_code, 0) << page << browser.standard_error;
  loaded.document = read_document(browser.standard_output);
  // An empty body, the page of a conference without titled areas, is
  // valid; tidy says it would drop it, and nothing else may it say.
  const ChildOutcome tidy = run_detached({kTidy, "-q", "-e", page});
  const std::vector<std::string> lines = split(tidy.standard_error, "\n");
  const bool only_empty_body =
      tidy.exit_code == 1 && lines.size() == 2 && lines[1].empty() &&
      contains(lines[0], "Warning: trimming empty <tbody>");
  if (tidy.exit_code != 0 && !only_empty_body) {
    loaded.tidy =
        "status " + std::to_string(tidy.exit_code) + ": " + tidy.standard_error;
  }
  return loaded;
}

// The hostile board: every name and title holds markup, references,
// quotes, ESC and BEL, and the separator is a reference's first character.
struct HostileBoard {
  HostileBoard() {
    program = dir / ("fylox" + std::string(kExecutableSuffix));
    write_file(program, read_file(kBinary));
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    BoardFiles files;
    files.configuration =
        configuration_text(dir / "files.dat", dir / "conf.dat", "&\r\n");
    files.areas =
        "SCRI <script>alert(1)</script>\r\n"
        "BOLD <b>bold</b> & <i>\r\n"
        "QUOT \"quoted\" 'single' &amp;\r\n"
        "CTRL \x1b[31mred\x1b[0m\x07 bell\r\n";
    files.conference_data =
        conference_record("Main <script>x()</script> & \"co\"",
                          {"SCRI", "BOLD"}) +
        conference_record("\x1b[5m<b>Blink</b>\x07 'q' &lt;",
                          {"QUOT", "CTRL", "NONE"}) +
        conference_record("Empty </table>", {"NONE", "ZERO"});
    for (const char* code : {"SCRI", "BOLD", "QUOT", "CTRL"}) {
      files.filebase += filebase_records(3, code, 456789);
    }
    lay_out_board(dir.path, files);
  }
  TempDirectory dir;
  std::string program;
  const std::vector<std::string> names = {"Main <script>x()</script> & \"co\"",
                                          "\x1b[5m<b>Blink</b>\x07 'q' &lt;",
                                          "Empty </table>"};
};

TEST(BrowserTest, EveryPageHoldsThePlainReportsAsTextAndNoElementOfData) {
  ASSERT_TRUE(std::filesystem::exists(kChromium) &&
              std::filesystem::exists(kTidy))
      << "the browser test needs Chromium and tidy: make setup-test";
  HostileBoard board;
  const ChildOutcome run =
      run_detached({board.program, "--all", "--summary", "--utf8", "--html"},
                   board.dir.path);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string profile = board.dir / "profile";

  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("conference " + std::to_string(n));
    const std::string number = std::to_string(n);
    const Loaded page = load(board.dir / ("DIR" + number + ".html"), profile);
    EXPECT_EQ(page.tidy, "");
    const PlainTable plain =
        read_plain_table(read_file(board.dir / ("DIR" + number)));
    EXPECT_EQ(page.document.elements, page_elements(plain.rows.size()));
    EXPECT_EQ(page.document.body, plain.rows);
    ASSERT_EQ(plain.footer.size(), 4u);
    EXPECT_EQ(page.document.foot, plain.footer);
    EXPECT_EQ(page.document.heading,
              "Conference " + number + " - " + glyphs_of(board.names[n]));
  }
  // Two of the conferences have titled areas, whose rows are all there.
  EXPECT_EQ(read_document(read_file(board.dir / "DIR0.html")).body.size(), 2u);

  const Loaded page = load(board.dir / "DIRALL.html", profile);
  EXPECT_EQ(page.tidy, "");
  const PlainTable plain = read_plain_table(read_file(board.dir / "DIRALL"));
  ASSERT_EQ(plain.rows.size(), 3u);
  EXPECT_EQ(page.document.elements, page_elements(3));
  ASSERT_EQ(page.document.body.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The board's plain table cuts each name and shows its control bytes
    // as '?'; the page has it whole.
    std::vector<std::string> expected = plain.rows[i];
    expected[1] = glyphs_of(board.names[i]);
    EXPECT_EQ(page.document.body[i], expected);
  }
  EXPECT_EQ(page.document.foot, plain.footer);
  EXPECT_EQ(page.document.heading, "All conferences");
}

}  // namespace
