#ifndef FYLOX_PLATFORM_TESTING_FILE_MEMORY_H_
#define FYLOX_PLATFORM_TESTING_FILE_MEMORY_H_

#include <mutex>
#include <string>
#include <vector>

/// Files held in memory in place of the file system, for the fuzzing
/// build: a fuzzer hands each input to whole stages without touching the
/// disk. Paths are looked up exactly as given.

/// Held by every operation on memory files, which the board-wide run does
/// from several threads at once.
std::recursive_mutex& memory_files_mutex();

void memory_files_clear();
void memory_file_put(const std::string& path, const std::string& bytes);

/// The content of a file, and whether it exists.
bool memory_file_get(const std::string& path, std::string* bytes);

/// Every path opened for reading since the last clear, in order, whether
/// the open succeeded or not.
const std::vector<std::string>& memory_files_opened();

#endif  // FYLOX_PLATFORM_TESTING_FILE_MEMORY_H_
