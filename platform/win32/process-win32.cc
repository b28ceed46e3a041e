#include "platform/process.h"

// A Windows process has no numbered descriptors that a file could take over,
// and a write to a pipe without a reader fails rather than ending it.
void process_start() {}

// Handles are limited only by memory.
long raise_open_file_limit() { return 1L << 20; }
long free_descriptors(long /*limit*/, long enough) { return enough; }
long open_file_limit_for(long count) { return count; }

// No file-size limit is set on a Windows process.
int64_t process_file_size_limit() { return -1; }
