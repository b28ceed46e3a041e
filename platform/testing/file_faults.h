#ifndef FYLOX_PLATFORM_TESTING_FILE_FAULTS_H_
#define FYLOX_PLATFORM_TESTING_FILE_FAULTS_H_

/// Faults planned in the file layer, so that a test can show what a read or
/// a write error does without root, a full disk or a failing drive: the Nth
/// read or write of a file of a given name fails with a given error, as the
/// system would have failed it. The file layer of every system asks here
/// before each operation; nothing is planned unless a test plans it.

enum class FileOperation { kRead, kWrite };

struct FileFault {
  const char* name;  // the last part of the path, as opened; null: none
  FileOperation operation;
  int nth;    // 1 for the first such operation on a file of that name
  int error;  // the system's error number (errno) it fails with
};

/// Plans `fault`, replacing any earlier plan; the counting starts anew.
void file_fault_plan(const FileFault& fault);

/// Plans nothing again.
void file_faults_clear();

/// Whether files at `path` are the ones the plan names, asked once as a
/// file is opened.
bool file_fault_names(const char* path);

/// For a file the plan names, about to do `operation`: the error with which
/// this one fails, or 0 when it goes ahead.
int file_fault_take(FileOperation operation);

#endif  // FYLOX_PLATFORM_TESTING_FILE_FAULTS_H_
