#ifndef FYLOX_PLATFORM_TEMPORARY_NAME_H_
#define FYLOX_PLATFORM_TEMPORARY_NAME_H_

#include <cstddef>

/// The hidden name of a report's temporary file, the same on every system:
/// ".<name>.fylox-XXXXXX", six random letters or digits after a mark that
/// no sysop's own copy (".DIR1.backup", ".DIR1G.orig01") carries, so that
/// the cleanup of stale ones never takes a file of theirs. Written once
/// (platform/temporary_name.cc); only the systems' report replacement
/// uses it.

/// The random letters, and the bytes that choose them.
constexpr size_t kTemporaryTail = 6;

/// The longest name a directory entry takes, on every system the program
/// runs on (NAME_MAX, and Windows' component limit).
constexpr size_t kLongestFileName = 255;

/// The most of a report's name its temporary's holds: a longer one (a link
/// may name any file) is cut to its start there, so that it is still
/// replaced whole.
constexpr size_t kLongestNameInTemporary =
    kLongestFileName - 1 - (sizeof ".fylox-" - 1) - kTemporaryTail;

/// Writes the temporary's name for the report `name` into `out` (`size`
/// bytes), its letters chosen by `random`; false when it does not fit.
bool temporary_name(char* out, size_t size, const char* name,
                    const unsigned char (&random)[kTemporaryTail]);

/// The report's name in a temporary file's `name` of `length` bytes (it
/// starts at name + 1), and its length in `*report`; false when `name` is
/// not of a temporary's form.
bool temporary_of(const char* name, size_t length, size_t* report);

/// Whether a temporary file whose name holds `report` of `length` bytes is
/// one of the file `name` (`name_length` bytes): its whole name, or the
/// start of one too long for the temporary's.
bool temporary_is_of(const char* report, size_t length, const char* name,
                     size_t name_length);

/// How long a temporary file stands unwritten before the cleanup takes it
/// for one that a run ended by force left: a day, far past any run's end.
constexpr long long kStaleTemporarySeconds = 24 * 60 * 60;

/// Whether the directory entry `name` is, by its name, a temporary file the
/// cleanup may take: of the report `only` where it is given, else of a
/// report `is_ours` accepts.
bool temporary_to_clean(const char* name, const char* only,
                        bool (*is_ours)(const char* name, size_t length));

#endif  // FYLOX_PLATFORM_TEMPORARY_NAME_H_
