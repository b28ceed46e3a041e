// The reads of file.h, written once over each system's system_read, so
// that a short read, the file's end and a planned fault mean the same on
// every system.

#include "platform/file.h"
#include "platform/system_files.h"
#include "platform/testing/file_faults.h"

namespace {

// Reads until `size` bytes are in or the file ends or fails; how many. A
// negative `offset` reads at the reading position. `*error` tells a
// failure, else 0.
size_t read_whole(const File* file, int64_t offset, void* buffer, size_t size,
                  int* error) {
  *error = 0;
  char* at = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const int64_t position =
        offset < 0 ? -1 : offset + static_cast<int64_t>(done);
    int failure =
        FYLOX_FILE_FAULT(file->handle, FileOperation::kRead, position);
    if (failure == kFileFaultEnd) break;
    const int64_t n = failure != 0
                          ? -1
                          : system_read(file->handle, at + done, size - done,
                                        position, &failure);
    if (n < 0) {
      *error = failure;
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

size_t file_read(File* file, void* buffer, size_t size) {
  if (!file->open || file->past_end) return 0;
  int error = 0;
  const size_t done = read_whole(file, -1, buffer, size, &error);
  if (error != 0 && file->error == 0) file->error = error;
  return done;
}

size_t file_read_at(const File* file, int64_t offset, void* buffer, size_t size,
                    int* error) {
  *error = 0;
  if (!file->open || offset < 0) return 0;
  return read_whole(file, offset, buffer, size, error);
}
