// The whole run on a board made from the input, in memory: reading the
// configuration, the conference, the titles and the filebase, the totals
// and both reports. Checks what must hold whatever the board holds: the
// totals are the sums of the titled entries and of the listed rows, and the
// two reports hold the same characters but for the ANSI file's escape
// sequences and the plain file's last blank. Then the board-wide run on
// the same board, whose every report must be the one a run for its
// conference alone writes. The check of either form goes first: it writes
// nothing, and fails exactly where the run of its selection fails.
//
// Input: separator choice (1 byte), conference number (2), areas file
// length (2), conference data length (2), then the areas file, the
// conference data file and the filebase.

#include <cstdio>

#include "app/check.h"
#include "app/listing.h"
#include "fuzz/fuzz_support.h"
#include "input/conference.h"
#include "platform/process.h"
#include "platform/testing/file-memory.h"
#include "stats/area_table.h"

namespace {

// Splits at every `mark`.
std::vector<std::string> split(const std::string& text,
                               const std::string& mark) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(mark, start)) != std::string::npos;
       start = at + mark.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A grouped number back to its value.
int64_t number_of(const std::string& field, char separator) {
  std::string digits;
  for (char c : field) {
    if (c != separator && c != ' ') digits += c;
  }
  FUZZ_CHECK(!digits.empty());
  return std::stoll(digits);
}

// The last three fields of a row or the footer, split at `bar`.
void last_three(const std::string& line, char bar, char separator,
                int64_t* files, int64_t* bytes, int64_t* downloads) {
  const size_t c = line.rfind(bar);
  const size_t b = line.rfind(bar, c - 1);
  const size_t a = line.rfind(bar, b - 1);
  FUZZ_CHECK(a != std::string::npos && b != std::string::npos &&
             c != std::string::npos);
  *files = number_of(line.substr(a + 1, b - a - 1), separator);
  *bytes = number_of(line.substr(b + 1, c - b - 1), separator);
  *downloads = number_of(line.substr(c + 1), separator);
}

std::string without_escapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      while (end < text.size() && text[end] != 'm') ++end;
      i = end;
      continue;
    }
    out += text[i];
  }
  return out;
}

// The one storage a listing runs in, as the program keeps it, made ready
// for the next listing: the inputs' record fresh; the rest is set by the
// listing itself. Zero-filling all of it for each run would cost more than
// the run.
ListingStorage* fresh_storage() {
  static ListingStorage storage;
  storage.run.files = RunFiles{};
  return &storage;
}

// The reports of conferences 0 to `count` - 1 that the board-wide run
// writes, against those of each conference's own run.
int check_board_run(int count, bool warned, bool short_of_files) {
  ListingStorage* storage = fresh_storage();
  // Few codes at a time now and then, so that the passes are driven too.
  ListingLimits limits = kListingLimits;
  if (count % 3 == 0) limits.most_codes = 3;
  const int status =
      list_conferences(storage, "/b/fylox.EXE", Selection{true, 0}, limits);
  // Files in memory are always written, so the run fails exactly when it
  // lists nothing, or when it warns of its areas file after writing.
  std::vector<std::string> board_reports;
  bool any = false;
  for (int n = 0; n < count; ++n) {
    for (const char* suffix : {"", "G"}) {
      std::string report = "-";
      any = memory_file_get("DIR" + std::to_string(n) + suffix, &report) || any;
      board_reports.push_back(report);
    }
  }
  FUZZ_CHECK(status == (any && !warned ? 0 : 1));
  for (int n = 0; n < count; ++n) {
    ListingStorage* own = fresh_storage();
    const int own_status = list_conferences(
        own, "/b/fylox.EXE", Selection{false, static_cast<int16_t>(n)});
    // A warned run writes its reports and fails all the same; one that
    // refuses the conference lists fewer than two areas.
    const bool written =
        !short_of_files &&
        (own_status == 0 || (warned && own->run.areas.count >= 2));
    for (int g = 0; g < 2; ++g) {
      std::string report = "-";
      if (written) {
        const std::string name = "DIR" + std::to_string(n) + (g ? "G" : "");
        FUZZ_CHECK(memory_file_get(name, &report));
      }
      FUZZ_CHECK(report == board_reports[static_cast<size_t>(2 * n + g)]);
    }
  }
  return status;
}

// Whether any conference's report exists.
bool any_report(int count) {
  std::string report;
  for (int n = 0; n < count; ++n) {
    for (const char* suffix : {"", "G"}) {
      if (memory_file_get("DIR" + std::to_string(n) + suffix, &report)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  size_t at = 0;
  const char separators[] = {',', '.', ' ', '\''};
  const char separator = separators[fuzz_take(data, size, &at, 1) % 4];
  const auto number = static_cast<int16_t>(fuzz_take(data, size, &at, 2) % 8);
  const size_t areas_length = fuzz_take(data, size, &at, 2);
  const size_t conference_length = fuzz_take(data, size, &at, 2);
  const auto* bytes = reinterpret_cast<const char*>(data);
  const auto piece = [&](size_t length) {
    const size_t n = at < size ? std::min(length, size - at) : 0;
    std::string part = n > 0 ? std::string(bytes + at, n) : "";
    at += n;
    return part;
  };
  std::string areas = piece(areas_length);
  // Titles are the board's own text; an ESC in one would read as an
  // escape sequence of the report's below.
  for (char& c : areas) {
    if (c == '\x1b') c = '?';
  }
  const std::string conference_data = piece(conference_length);
  const std::string filebase = piece(size);

  memory_file_put("/b/fylox.CFG",
                  std::string("/b/f\r\n/b/c\r\n") + separator + "\r\n");
  memory_file_put("/b/fylox.ARE", areas);
  memory_file_put("/b/c", conference_data);
  memory_file_put("/b/f", filebase);

  // The board-wide run first, on a board with no reports yet.
  const int conferences =
      static_cast<int>((conference_data.size() + kConferenceRecordSize - 1) /
                       kConferenceRecordSize);
  // A filebase without a whole record is refused before any report; an
  // areas file that starts with a byte-order mark is warned of, and the
  // run fails after writing its reports.
  const bool empty = filebase.size() < kFilebaseRecordSize;
  const bool warned = !empty && areas.compare(0, 3, "\xEF\xBB\xBF") == 0;
  // Under an open-file limit too low for one conference's reports at a
  // time (`ulimit -n`), every run is refused before its reports, and the
  // check fails as it does.
  const bool short_of_files =
      open_files_short(open_file_room(raise_open_file_limit(), 2, 0, false));
  const int board_checked =
      run_check(fresh_storage(), "/b/fylox.EXE", Selection{true, 0});
  const int checked =
      run_check(fresh_storage(), "/b/fylox.EXE", Selection{false, number});
  FUZZ_CHECK(!any_report(conferences));
  FUZZ_CHECK(check_board_run(conferences, warned, short_of_files) ==
             board_checked);

  // The run's own stages, in the run's own order.
  ListingStorage* storage = fresh_storage();
  Run* run = &storage->run;
  const int status =
      list_conferences(storage, "/b/fylox.EXE", Selection{false, number});
  FUZZ_CHECK(status == checked);
  if (empty || short_of_files) {
    FUZZ_CHECK(status == 1);
    return 0;
  }
  if (status != 0 && (!warned || run->areas.count < 2)) {
    // The one refusal a board in memory can give besides: too few areas.
    FUZZ_CHECK(run->areas.count < 2);
    return 0;
  }

  int64_t files = 0, sum_bytes = 0, downloads = 0;
  size_t titled = 0;
  for (size_t i = 0; i < run->areas.count; ++i) {
    const AreaEntry& entry = run->areas.entries[i];
    if (!area_is_titled(entry)) continue;
    ++titled;
    files += entry.files;
    sum_bytes += entry.bytes;
    downloads += entry.downloads;
  }
  FUZZ_CHECK(run->totals.files == files && run->totals.bytes == sum_bytes &&
             run->totals.downloads == downloads);

  std::string plain, ansi;
  const std::string name = "DIR" + std::to_string(number);
  FUZZ_CHECK(memory_file_get(name, &plain));
  FUZZ_CHECK(memory_file_get(name + "G", &ansi));
  FUZZ_CHECK(!plain.empty() && plain.back() == ' ');
  FUZZ_CHECK(without_escapes(ansi) == plain.substr(0, plain.size() - 1));

  // Header, rule, a row per titled entry, rule, footer, and the last blank.
  const std::vector<std::string> lines = split(plain, "\r\n");
  FUZZ_CHECK(lines.size() == titled + 5);
  int64_t row_files = 0, row_bytes = 0, row_downloads = 0;
  for (size_t i = 2; i < 2 + titled; ++i) {
    int64_t f, b, d;
    last_three(lines[i], '\xB3', separator, &f, &b, &d);
    row_files += f;
    row_bytes += b;
    row_downloads += d;
  }
  int64_t f, b, d;
  last_three(lines[3 + titled], '\xBA', separator, &f, &b, &d);
  FUZZ_CHECK(f == row_files && b == row_bytes && d == row_downloads);
  FUZZ_CHECK(f == files && b == sum_bytes && d == downloads);
  FUZZ_CHECK(lines.back() == " ");
  return 0;
}
