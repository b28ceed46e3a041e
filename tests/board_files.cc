#include "tests/board_files.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "input/record_layout.h"
#include "tools/board_records.h"

std::string conference_record(const std::string& name,
                              const std::vector<std::string>& slots,
                              char filler) {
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
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/fylox-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path = pattern;
}

TempDirectory::~TempDirectory() {
  ::nftw(
      path.c_str(),
      [](const char* p, const struct stat* info, int, FTW*) {
        // Read-only test files still go: the directory's permission counts.
        if (S_ISDIR(info->st_mode)) ::chmod(p, 0700);
        return ::remove(p);
      },
      16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDirectory::operator/(const std::string& name) const {
  return path + "/" + name;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string configuration_text(const std::string& filebase,
                               const std::string& conference_data,
                               const std::string& separator_line) {
  return filebase + "\n" + conference_data + "\n" + separator_line;
}

std::string lay_out_board(const std::string& directory, BoardFiles board) {
  const std::string filebase = directory + "/FILES.DAT";
  const std::string conference_data = directory + "/CONF.DAT";
  if (board.configuration.empty()) {
    board.configuration = configuration_text(filebase, conference_data);
  }
  write_file(directory + "/FYLOX.CFG", board.configuration);
  write_file(directory + "/FYLOX.ARE", board.areas);
  write_file(conference_data, board.conference_data);
  write_file(filebase, board.filebase);
  return directory + "/fylox";
}
