/*
 * Keeps files as byte strings in a map from path to contents, and serves the file interface from
 * it without touching a disk. A test puts files in; file_open_read then gives out a numbered
 * handle, and reading, seeking and closing go through a second map from that handle to a path and
 * a position. Both maps are shared by all threads and guarded by one mutex.
 */
#include "platform/testing/file-memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "platform/file.h"

namespace {

std::map<std::string, std::string> g_files;
// Paths in the order they were asked for, repeats and failed opens included.
std::vector<std::string> g_opened;

// An open file: which one, and where reading stands.
struct OpenFile {
  std::string path;
  size_t position;
};
std::map<intptr_t, OpenFile> g_open;
// Counts on through memory_files_clear, so a handle from before it cannot name a file opened
// later.
intptr_t g_next_handle = 1;

}  // namespace

// Recursive, so a thread that holds it across several calls can still enter the functions here,
// which lock it again.
std::recursive_mutex& memory_files_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

void memory_files_clear() {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  g_files.clear();
  g_opened.clear();
  g_open.clear();
}

void memory_file_put(const std::string& path, const std::string& bytes) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  g_files[path] = bytes;
}

bool memory_file_get(const std::string& path, std::string* bytes) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  const auto found = g_files.find(path);
  if (found == g_files.end()) return false;
  *bytes = found->second;
  return true;
}

// Refers to the live list: later opens add to it and memory_files_clear empties it.
const std::vector<std::string>& memory_files_opened() { return g_opened; }

void file_found_path(const char* path, char* out, size_t size) {
  std::snprintf(out, size, "%s", path);
}

bool file_open_read(File* file, const char* path) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  *file = File{};
  g_opened.push_back(path);
  if (g_files.count(path) == 0) {
    file->error = 2;  // as ENOENT
    return false;
  }
  file->open = true;
  file->handle = g_next_handle++;
  g_open[file->handle] = OpenFile{path, 0};
  return true;
}

size_t file_read(File* file, void* buffer, size_t size) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  if (!file->open || file->past_end) return 0;
  OpenFile& open = g_open.at(file->handle);
  const std::string& bytes = g_files[open.path];
  // A seek may have gone beyond the end; without this test the subtraction below would wrap round.
  // With 10 bytes and the position at 8, a read of 4 gives 2 and the next gives 0.
  if (open.position >= bytes.size()) return 0;
  const size_t n = std::min(size, bytes.size() - open.position);
  std::memcpy(buffer, bytes.data() + open.position, n);
  open.position += n;
  return n;
}

// Leaves the position of file_read alone and ignores past_end.
size_t file_read_at(const File* file, int64_t offset, void* buffer, size_t size,
                    int* error) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  *error = 0;
  if (!file->open || offset < 0) return 0;
  const std::string& bytes = g_files.at(g_open.at(file->handle).path);
  const auto from = static_cast<size_t>(offset);
  if (from >= bytes.size()) return 0;
  const size_t n = std::min(size, bytes.size() - from);
  std::memcpy(buffer, bytes.data() + from, n);
  return n;
}

void file_seek(File* file, int64_t offset) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  if (!file->open) return;
  // A negative offset keeps the old position but makes file_read return 0 until a seek to 0 or
  // more.
  file->past_end = offset < 0;
  if (!file->past_end) {
    g_open.at(file->handle).position = static_cast<size_t>(offset);
  }
}

int64_t file_size(File* file) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  if (!file->open) return 0;
  // Looked up by path on each call, so a memory_file_put after the open shows here.
  return static_cast<int64_t>(g_files[g_open.at(file->handle).path].size());
}

bool file_close(File* file) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  if (!file->open) return false;
  g_open.erase(file->handle);
  *file = File{};
  return true;
}

// The identity comes from the path alone: two handles on one path match, while equal bytes under
// two paths do not make them one file.
bool file_identity(const File* file, FileIdentity* identity) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  if (!file->open) return false;
  *identity =
      FileIdentity{1, std::hash<std::string>{}(g_open.at(file->handle).path)};
  return true;
}

bool file_identity_at(const char* path, FileIdentity* identity) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  // As file_identity knows an open one: by its path.
  if (g_files.count(path) != 0) {
    *identity = FileIdentity{1, std::hash<std::string>{}(path)};
    return true;
  }
  return false;
}

// Files in memory keep their numbers (their paths): nothing to hold.
bool file_hold_at(const char* path, FileHold* hold) {
  *hold = FileHold{false, -1, FileIdentity{}};
  hold->known = file_identity_at(path, &hold->identity);
  return hold->known;
}

void file_release(FileHold* hold) {
  *hold = FileHold{false, -1, FileIdentity{}};
}

// Held in memory, the streams are no files.
bool file_identity_of_standard_stream(int, FileIdentity*) { return false; }

FreeSpace file_system_free_space(const char*) { return FreeSpace{}; }

const int kFileInputOutputError = 5;
const int kFileNotRegular = -2;
const int kFileIsDirectory = 21;
const int kFileReadOnlySystem = 30;

void file_error_reason(int error, char* out, size_t size) {
  // Error 5 reads "error 5", cut to fit if need be; with size 0 nothing is written.
  if (size > 0) std::snprintf(out, size, "error %d", error);
}
