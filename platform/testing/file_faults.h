#ifndef FYLOX_PLATFORM_TESTING_FILE_FAULTS_H_
#define FYLOX_PLATFORM_TESTING_FILE_FAULTS_H_

#include <cstdint>

/// Faults planned in the file layer, so that a test can show what a read or
/// a write error does without root, a full disk or a failing drive: the Nth
/// read or write of a file of a given name fails with a given error, as the
/// system would have failed it. Only the test builds have them: there the
/// file layers are compiled with FYLOX_TEST_HOOKS, under which the hooks
/// below ask the plan; in the shipped program they are nothing at all, so
/// it neither carries the plan nor asks it.

enum class FileOperation { kRead, kWrite };

/// An `error` that is no failure: the read finds the end of the file there,
/// as one does when another program has just cut the file short.
constexpr int kFileFaultEnd = -1;

struct FileFault {
  const char* name;  // the last part of the path, as opened; null: none
  FileOperation operation;
  int nth;    // 1 for the first such operation on a file of that name
  int error;  // the system's error number (errno) it fails with
  // Only reads at this byte offset (by file_read_at) count; -1: every one.
  int64_t at = -1;
};

/// Plans `fault`, replacing any earlier plan; the counting starts anew, and
/// only files opened from now on are the plan's.
void file_fault_plan(const FileFault& fault);

/// Plans nothing again.
void file_faults_clear();

/// The file layers' side. A file opened for reading is the plan's when its
/// name is; its reads ask by its handle, until it is closed. A report's
/// writes ask by its name.
void file_fault_opened(intptr_t handle, const char* path);
void file_fault_closed(intptr_t handle);
/// For a file the plan names, about to do `operation` at byte `at` (-1 where
/// the operation has no offset): the error with which it fails,
/// kFileFaultEnd, or 0 when it goes ahead.
int file_fault_take(intptr_t handle, FileOperation operation, int64_t at);
int file_fault_take_named(const char* path, FileOperation operation);

/// What another program does at a moment the file layers name, planned
/// by a test as a function of the path the layer is at; null plans
/// nothing. The layers call it there each time they pass the moment:
enum class FileMoment {
  // between the log file's open and its lock (a rotation: the name
  // renamed away and a new file made);
  kLogOpenedUnlocked,
  // between the walk of the log's path and the open of its last name (a
  // link put there by another user);
  kLogWalked,
  // before a replacement compared with its old file is opened anew, the
  // content found to differ (another run putting its own file there).
  kReplacementReopening,
  // between the walk of a replacement's path and the open of what it
  // reached (another run putting its own file under the name).
  kReplacementWalked,
};
using FileMomentAction = void (*)(const char* path);
void file_moment_plan(FileMoment moment, FileMomentAction action);
void file_moment_take(FileMoment moment, const char* path);

#ifdef FYLOX_TEST_HOOKS
#define FYLOX_LOG_OPENED_UNLOCKED(path) \
  file_moment_take(FileMoment::kLogOpenedUnlocked, (path))
#define FYLOX_LOG_WALKED(path) file_moment_take(FileMoment::kLogWalked, (path))
#define FYLOX_REPLACEMENT_REOPENING(path) \
  file_moment_take(FileMoment::kReplacementReopening, (path))
#define FYLOX_REPLACEMENT_WALKED(path) \
  file_moment_take(FileMoment::kReplacementWalked, (path))
#define FYLOX_FILE_OPENED(handle, path) file_fault_opened((handle), (path))
#define FYLOX_FILE_CLOSED(handle) file_fault_closed(handle)
#define FYLOX_FILE_FAULT(handle, operation, at) \
  file_fault_take((handle), (operation), (at))
#define FYLOX_NAMED_FILE_FAULT(path, operation) \
  file_fault_take_named((path), (operation))
#else
#define FYLOX_LOG_OPENED_UNLOCKED(path) ((void)0)
#define FYLOX_LOG_WALKED(path) ((void)0)
#define FYLOX_REPLACEMENT_REOPENING(path) ((void)0)
#define FYLOX_REPLACEMENT_WALKED(path) ((void)0)
#define FYLOX_FILE_OPENED(handle, path) ((void)0)
#define FYLOX_FILE_CLOSED(handle) ((void)0)
#define FYLOX_FILE_FAULT(handle, operation, at) 0
#define FYLOX_NAMED_FILE_FAULT(path, operation) 0
#endif

#endif  // FYLOX_PLATFORM_TESTING_FILE_FAULTS_H_
