/*
 * Makes the inputs of tests and reads back their results: board records and text files as exact
 * bytes, in directories that vanish with their object. The record builders return strings that a
 * test joins into data files, and lay_out_board writes such strings out as a whole board through
 * write_file. Setup that fails throws, so a test does not run on half a board, while cleanup
 * ignores its errors. The directories' random generator is the one state kept between calls.
 */
#include "tests/board_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "input/record_layout.h"
#include "platform/file_replacement.h"
#include "platform/text/ascii.h"
#include "tools/board_records.h"

std::string conference_record(const std::string& name,
                              const std::vector<std::string>& slots,
                              char filler) {
  // The views point into the caller's `slots`, so they hold only while that vector is unchanged,
  // which this call guarantees.
  std::vector<std::string_view> views(slots.begin(), slots.end());
  std::string record(kConferenceRecordSize, '\0');
  put_conference_record(record.data(), name, views.data(), views.size(),
                        filler);
  return record;
}

std::string filebase_record(uint32_t size, uint16_t downloads,
                            const std::string& code, char filler) {
  std::string record(kFilebaseRecordSize, '\0');
  put_filebase_record(record.data(), size, downloads, code, filler);
  return record;
}

TempDirectory::TempDirectory() {
  namespace fs = std::filesystem;
  // Seeded once per process, so successive directories draw successive names from one sequence.
  // The mask below keeps 48 bits, which are the 12 hex digits of the name.
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(
        name, sizeof name, "fylox-test-%012llx",
        static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    std::error_code error;
    // A name that already exists makes this return false, so the loop draws another instead of
    // sharing a directory with someone else.
    if (fs::create_directory(base / name, error)) {
      fs::permissions(base / name, fs::perms::owner_all,
                      fs::perm_options::replace, error);
      path = (base / name).string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDirectory::~TempDirectory() {
  namespace fs = std::filesystem;
  // The overloads taking an error code report failures here instead of throwing, which a
  // destructor must not do.
  std::error_code error;
  // Read-only test files and directories still go.
  for (auto it = fs::recursive_directory_iterator(path, error);
       !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // Changing permissions follows a symbolic link, so a link is skipped to leave its target,
    // perhaps outside this directory, as it was.
    if (!it->is_symlink(error)) {
      // A directory is visited before its entries, so it gains these rights before the iterator
      // steps into it.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      error);
    }
  }
  fs::remove_all(path, error);
}

std::string TempDirectory::operator/(const std::string& name) const {
  return path + "/" + name;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file;
// a test that must tell them apart checks file_names_in too.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool replace_file(const std::string& path, const std::string& bytes) {
  FileReplacement file;
  if (!replacement_open(&file, path.c_str())) return false;
  replacement_write(&file, bytes.data(), bytes.size());
  return replacement_commit(&file);
}

std::vector<std::string> file_names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order. Sorting is by byte, so DIRALL.json comes before DIRALLG,
  // and subdirectories are listed among the files.
  std::sort(names.begin(), names.end());
  return names;
}

std::string upper(std::string text) {
  for (char& c : text) c = ascii_upper(c);
  return text;
}

// Nothing is added after `separator_line`, so a test can leave its line end out.
std::string configuration_text(const std::string& filebase,
                               const std::string& conference_data,
                               const std::string& separator_line) {
  return filebase + "\n" + conference_data + "\n" + separator_line;
}

std::string filebase_records(int count, const std::string& code,
                             uint32_t size) {
  std::string bytes;
  // Records follow each other without a gap: a count of 3 gives 3 * 567 = 1701 bytes, and 0 gives
  // an empty string.
  for (int i = 0; i < count; ++i) bytes += filebase_record(size, 1, code);
  return bytes;
}

std::string lay_out_board(const std::string& directory, BoardFiles board) {
  const std::string filebase = directory + "/FILES.DAT";
  const std::string conference_data = directory + "/CONF.DAT";
  // `board` is a copy, so filling this in leaves the caller's unchanged. An empty configuration
  // file therefore cannot be asked for here; a test writes it afterwards.
  if (board.configuration.empty()) {
    board.configuration = configuration_text(filebase, conference_data);
  }
  write_file(directory + "/FYLOX.CFG", board.configuration);
  write_file(directory + "/FYLOX.ARE", board.areas);
  write_file(conference_data, board.conference_data);
  write_file(filebase, board.filebase);
  return directory + "/fylox";
}
