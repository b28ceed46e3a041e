// fylox-board: writes a complete board for trying the program out and for
// measuring it: the conference data file, the filebase, FYLOX.CFG and
// FYLOX.ARE, the same bytes for the same seed and size on every machine.
//
//   fylox-board DIRECTORY [--seed N] [--files N] [--areas N]
//               [--conferences N]
//
// --files sets the filebase's record count (default 4000); --areas gives
// conference 1 exactly that many areas (at most 300) instead of 10 to 40,
// for benchmarks; --conferences sets how many conferences there are
// (default 6), for benchmarks of the board-wide run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "input/record_layout.h"
#include "tools/board_records.h"

namespace {

// splitmix64: tiny, fast, and the same everywhere, unlike the standard
// library's distributions.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() {
    return static_cast<double>(next() >> 11) / 9007199254740992.0;
  }
  uint64_t below(uint64_t n) { return next() % n; }
  int between(int low, int high) {
    return low + static_cast<int>(below(static_cast<uint64_t>(high - low + 1)));
  }
};

struct Options {
  std::string directory;
  uint64_t seed = 1;
  uint64_t files = 4000;
  int areas = 0;  // 0: 10 to 40 for every conference
  int conferences = 6;
};

constexpr const char* kConferenceNames[] = {
    "Main board",  "Shareware library", "Games and fun",
    "Programming", "Amateur radio",     "Sysop's corner",
};
constexpr int kConferenceNameCount = 6;

// Past the six names, each comes round again with a number.
std::string conference_name_of(int c) {
  std::string name = kConferenceNames[c % kConferenceNameCount];
  if (c >= kConferenceNameCount) name += " " + std::to_string(c);
  return name;
}

constexpr const char* kSubjects[] = {
    "Games",    "Utilities", "Graphics",     "Music",     "Text files",
    "Pascal",   "C and C++", "Assembly",     "Modems",    "Archivers",
    "Fonts",    "Demos",     "Windows",      "OS/2",      "Business",
    "Science",  "Education", "Ham radio",    "Packet",    "Antivirus",
    "Editors",  "Databases", "Spreadsheets", "BBS doors", "Scripts",
    "Clip art", "Sounds",    "Animation",    "Networks",  "Disk tools",
};
constexpr const char* kQualifiers[] = {
    "and more",    "for DOS",    "(new uploads)", "collection", "archive",
    "- shareware", "- freeware", "of the month",  "classics",   "updates",
};

std::string make_code(Random& random) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const int length = random.between(2, 4);
  std::string code;
  for (int i = 0; i < length; ++i) {
    // A letter first, as sysops name their areas.
    code += kLetters[random.below(i == 0 ? 26 : 36)];
  }
  return code;
}

std::string make_title(Random& random) {
  std::string title = kSubjects[random.below(std::size(kSubjects))];
  if (random.below(3) != 0) {
    title += " ";
    title += kQualifiers[random.below(std::size(kQualifiers))];
  }
  if (random.below(12) == 0) title += " - a title too long to fit its column";
  return title;
}

bool contains(const std::vector<std::string>& list, const std::string& code) {
  for (const std::string& c : list) {
    if (c == code) return true;
  }
  return false;
}

// A file size with a long tail: log-normal around 200 kB (most files tens
// of kilobytes to a few megabytes), and now and then a disk image of
// hundreds of megabytes.
uint32_t make_size(Random& random) {
  if (random.below(200) == 0) {
    return static_cast<uint32_t>(50000000 + random.below(350000000));
  }
  const double u1 = 1.0 - random.unit();
  const double u2 = random.unit();
  const double normal =
      std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  const double size = 200000.0 * std::exp(1.8 * normal);
  return static_cast<uint32_t>(size < 100.0   ? 100.0
                               : size > 4.0e8 ? 4.0e8
                                              : size);
}

// Download counts are skewed: most files are fetched a few times, a few are
// fetched thousands of times.
uint16_t make_downloads(Random& random) {
  const double u = random.unit();
  const double count = 2.0 * (std::pow(1.0 - u, -1.1) - 1.0);
  return static_cast<uint16_t>(count > 30000.0 ? 30000.0 : count);
}

bool write_bytes(const std::string& path, const char* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

// What was wrong, then the usage with what each option wants.
bool usage(const std::string& problem) {
  if (!problem.empty()) {
    std::fprintf(stderr, "fylox-board: %s\n", problem.c_str());
  }
  std::fputs(
      "usage: fylox-board DIRECTORY [--seed N] [--files N] [--areas N]\n"
      "                   [--conferences N]\n"
      "  DIRECTORY          where the board is written, made if need be\n"
      "  --seed N           0 or more (default 1): the same seed and sizes "
      "give\n"
      "                     the same bytes\n"
      "  --files N          the filebase's records, 0 or more (default "
      "4000)\n"
      "  --areas N          conference 1's areas, 2 to 300 (default 10 to 40 "
      "for\n"
      "                     every conference)\n"
      "  --conferences N    how many conferences, 2 to 32768 (default 6)\n",
      stderr);
  return false;
}

// `text` as a whole decimal number from `low` to `high`.
bool read_number(const char* text, uint64_t low, uint64_t high, uint64_t* out) {
  if (*text == '\0') return false;
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    if (value > (high - (*text - '0')) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(*text - '0');
  }
  if (value < low) return false;
  *out = value;
  return true;
}

bool parse(int argc, char** argv, Options* options) {
  const struct {
    const char* name;
    uint64_t low;
    uint64_t high;
    const char* wants;
  } kNumbers[] = {
      {"--seed", 0, UINT64_MAX, "a number, 0 or more"},
      {"--files", 0, UINT64_MAX / 567, "a number of records, 0 or more"},
      {"--areas", 2, 300, "a number from 2 to 300"},
      {"--conferences", 2, 32768, "a number from 2 to 32768"},
  };
  uint64_t values[] = {options->seed, options->files,
                       static_cast<uint64_t>(options->areas),
                       static_cast<uint64_t>(options->conferences)};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool option = false;
    for (size_t n = 0; n < sizeof kNumbers / sizeof kNumbers[0]; ++n) {
      if (arg != kNumbers[n].name) continue;
      option = true;
      if (i + 1 >= argc || !read_number(argv[i + 1], kNumbers[n].low,
                                        kNumbers[n].high, &values[n])) {
        return usage(std::string(kNumbers[n].name) + " takes " +
                     kNumbers[n].wants +
                     (i + 1 < argc ? ", not '" + std::string(argv[i + 1]) + "'"
                                   : std::string()));
      }
      ++i;
    }
    if (option) continue;
    if (options->directory.empty() && !arg.empty() && arg[0] != '-') {
      options->directory = std::string(arg);
    } else {
      return usage(!arg.empty() && arg[0] == '-'
                       ? "unknown option '" + std::string(arg) + "'"
                       : "one directory only");
    }
  }
  options->seed = values[0];
  options->files = values[1];
  options->areas = static_cast<int>(values[2]);
  options->conferences = static_cast<int>(values[3]);
  return !options->directory.empty() || usage("no directory given");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) return 2;
  std::error_code error;
  std::filesystem::create_directories(options.directory, error);
  const std::string base = std::filesystem::absolute(options.directory, error)
                               .lexically_normal()
                               .string();
  if (error) {
    std::fprintf(stderr, "%s: %s\n", options.directory.c_str(),
                 error.message().c_str());
    return 1;
  }
  Random random{options.seed};

  // Conferences and their areas. Some codes recur in a later conference,
  // as boards share an area between two conferences.
  const int conference_count = options.conferences;
  std::vector<std::vector<std::string>> lists(conference_count);
  std::vector<std::string> every_code;
  for (int c = 0; c < conference_count; ++c) {
    const int count =
        options.areas != 0 && c == 1 ? options.areas : random.between(10, 40);
    while (static_cast<int>(lists[c].size()) < count) {
      std::string code;
      if (c > 0 && random.below(8) == 0 && options.areas == 0) {
        code = every_code[random.below(every_code.size())];
      } else {
        code = make_code(random);
      }
      if (contains(lists[c], code)) continue;
      lists[c].push_back(code);
      if (!contains(every_code, code)) every_code.push_back(code);
    }
  }
  // Codes of areas that were closed: their files stay in the filebase.
  std::vector<std::string> orphans;
  while (orphans.size() < 8) {
    std::string code = make_code(random);
    if (!contains(every_code, code) && !contains(orphans, code)) {
      orphans.push_back(code);
    }
  }

  std::vector<char> conference_data(static_cast<size_t>(conference_count) *
                                    kConferenceRecordSize);
  for (int c = 0; c < conference_count; ++c) {
    std::vector<std::string_view> slots(lists[c].begin(), lists[c].end());
    put_conference_record(
        conference_data.data() + static_cast<size_t>(c) * kConferenceRecordSize,
        conference_name_of(c).c_str(), slots.data(), slots.size());
  }

  // The areas file: DOS text, most areas titled, a few left out so that
  // they are not listed.
  std::string areas;
  for (const std::string& code : every_code) {
    if (random.below(10) == 0) continue;
    std::string line = code;
    line.resize(4, ' ');
    areas += line + " " + make_title(random) + "\r\n";
  }
  areas += '\x1A';

  const std::string configuration =
      base + "/FILES.DAT\r\n" + base + "/CONF.DAT\r\n" + ",\r\n";

  bool ok = write_bytes(base + "/CONF.DAT", conference_data.data(),
                        conference_data.size()) &&
            write_bytes(base + "/FYLOX.ARE", areas.data(), areas.size()) &&
            write_bytes(base + "/FYLOX.CFG", configuration.data(),
                        configuration.size());

  // The filebase, written a block at a time so that a million records take
  // a moment. Most files belong to a listed area, favouring some areas over
  // others; conference 1's areas get a fair share; a few are orphans.
  std::FILE* filebase = std::fopen((base + "/FILES.DAT").c_str(), "wb");
  ok = ok && filebase != nullptr;
  std::vector<char> block(1024 * kFilebaseRecordSize);
  size_t used = 0;
  for (uint64_t i = 0; ok && i < options.files; ++i) {
    const uint64_t pick = random.below(100);
    std::string_view code;
    if (pick < 5) {
      code = orphans[random.below(orphans.size())];
    } else if (pick < 40) {
      const std::vector<std::string>& list = lists[1];
      code = list[random.below(list.size())];
    } else {
      const std::vector<std::string>& list =
          lists[random.below(conference_count)];
      const double u = random.unit();
      code =
          list[static_cast<size_t>(u * u * static_cast<double>(list.size()))];
    }
    put_filebase_record(block.data() + used, make_size(random),
                        make_downloads(random), code);
    used += kFilebaseRecordSize;
    if (used == block.size() || i + 1 == options.files) {
      ok = std::fwrite(block.data(), 1, used, filebase) == used;
      used = 0;
    }
  }
  if (filebase != nullptr && std::fclose(filebase) != 0) ok = false;
  if (!ok) {
    std::perror(base.c_str());
    return 1;
  }
  std::printf(
      "board written to %s: %d conferences, %zu area codes, %llu files\n",
      base.c_str(), conference_count, every_code.size(),
      static_cast<unsigned long long>(options.files));
  return 0;
}
