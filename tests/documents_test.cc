// The operator's documents hold examples a sysop copies as they stand: each
// crontab line in them must be one that crontab accepts.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"

namespace {

const std::string kSourceDirectory = FYLOX_SOURCE_DIR;

// Whether `field` is a crontab time field with values from `low` to `high`:
// "*" or numbers and ranges, in a comma list, each with an optional step.
bool valid_field(const std::string& field, int low, int high) {
  static const std::regex kItem("(\\*|([0-9]+)(-([0-9]+))?)(/([0-9]+))?");
  std::stringstream items(field);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::smatch match;
    if (!std::regex_match(item, match, kItem)) return false;
    for (const int group : {2, 4}) {
      if (!match[group].matched) continue;
      const int value = std::stoi(match[group]);
      if (value < low || value > high) return false;
    }
    if (match[6].matched && std::stoi(match[6]) == 0) return false;
  }
  return !field.empty() && field.back() != ',';
}

// The crontab entries of a document: its lines that begin with five
// fields of digits and stars, as such an entry does.
std::vector<std::string> crontab_lines(const std::string& text) {
  static const std::regex kEntry(
      "^\\s*[0-9*][0-9*,/-]*(\\s+[0-9*][0-9*,/-]*){4}\\s");
  std::vector<std::string> lines;
  std::stringstream all(text);
  std::string line;
  while (std::getline(all, line)) {
    if (std::regex_search(line, kEntry)) lines.push_back(line);
  }
  return lines;
}

TEST(DocumentsTest, EveryCrontabLineIsOneThatCrontabAccepts) {
  for (const char* name : {"fylox.1", "README.md"}) {
    const std::vector<std::string> lines =
        crontab_lines(read_file(kSourceDirectory + "/" + name));
    EXPECT_FALSE(lines.empty()) << name << " shows no crontab line";
    for (const std::string& line : lines) {
      SCOPED_TRACE(std::string(name) + ": " + line);
      std::stringstream words(line);
      std::string minute, hour, day, month, weekday, command;
      words >> minute >> hour >> day >> month >> weekday;
      std::getline(words, command);
      EXPECT_TRUE(valid_field(minute, 0, 59));
      EXPECT_TRUE(valid_field(hour, 0, 23));
      EXPECT_TRUE(valid_field(day, 1, 31));
      EXPECT_TRUE(valid_field(month, 1, 12));
      EXPECT_TRUE(valid_field(weekday, 0, 7));
      EXPECT_NE(command.find_first_not_of(' '), std::string::npos);
      // An entry is one line: cron knows no continuation, and the next
      // line would be read as an entry of its own ("bad minute"). In a
      // manual page a backslash is written \e.
      EXPECT_NE(command.back(), '\\');
      EXPECT_FALSE(command.size() >= 2 &&
                   command.compare(command.size() - 2, 2, "\\e") == 0);
    }
  }
}

}  // namespace
