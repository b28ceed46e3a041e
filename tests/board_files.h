#ifndef FYLOX_TESTS_BOARD_FILES_H_
#define FYLOX_TESTS_BOARD_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

/// Builds a board's files byte by byte, so a test can show its case in a
/// few lines: records with exactly the bytes it means (codes without a NUL,
/// names that fill the record) and text files with exactly the line ends it
/// means.

/// A 2803-byte conference record: `name` at its place, then `slots`, each
/// copied as given (at most 7 bytes; a 7-byte slot has no NUL). Everything
/// else is `filler`.
std::string conference_record(const std::string& name,
                              const std::vector<std::string>& slots,
                              char filler = '\0');

/// A 567-byte filebase record: size, download count and `code` (copied as
/// given, at most to the record's end) at their places; everything else is
/// `filler`.
std::string filebase_record(uint32_t size, uint16_t downloads,
                            const std::string& code, char filler = '\0');

/// `count` filebase records of area `code`, each of `size` bytes and one
/// download.
std::string filebase_records(int count, const std::string& code,
                             uint32_t size = 1000);

/// A temporary directory, removed with everything in it at the end.
struct TempDirectory {
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  std::string path;
  std::string operator/(const std::string& name) const;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

/// Replaces the file at `path` with `bytes` as a report is replaced
/// (platform/file_replacement.h: open, write, commit); whether it was.
bool replace_file(const std::string& path, const std::string& bytes);

/// The names in `directory`, sorted.
std::vector<std::string> file_names_in(const std::string& directory);

/// `text` with a to z in upper case, as the program upper-cases its paths.
std::string upper(std::string text);

/// A whole board in one directory, as a sysop lays it out: the program's
/// companion files named for a program `fylox` there, with the data files
/// beside them. Every file is written, an empty text as an empty file.
struct BoardFiles {
  std::string configuration;  // FYLOX.CFG, as given
  std::string areas;          // FYLOX.ARE, as given
  std::string conference_data;
  std::string filebase;
};

/// A configuration naming `filebase` and `conference_data` (each followed by
/// LF) and the separator line `separator_line`.
std::string configuration_text(const std::string& filebase,
                               const std::string& conference_data,
                               const std::string& separator_line = ",\n");

/// Writes `board` into `directory` with the data files named FILES.DAT and
/// CONF.DAT and, when `board.configuration` is empty, a configuration that
/// names them by absolute path. Returns the path of the program file the
/// companions belong to (it is not written).
std::string lay_out_board(const std::string& directory, BoardFiles board);

#endif  // FYLOX_TESTS_BOARD_FILES_H_
