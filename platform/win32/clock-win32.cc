#include <windows.h>

#include "platform/clock.h"
#include "platform/win32/file_information-win32.h"

namespace {

// 100-nanosecond ticks since 1601 of a calendar time.
bool ticks_of(const SYSTEMTIME& time, ULONGLONG* ticks) {
  FILETIME file_time;
  if (!::SystemTimeToFileTime(&time, &file_time)) return false;
  *ticks = ticks_of(file_time);
  return true;
}

}  // namespace

// The offset is the difference between one reading of UTC and the same
// reading turned into local time by the zone's rules for that date, so
// that it is the one in force when the line is written, summer time
// included (the C runtime's %z would give the zone's name instead).
bool clock_local_time(LocalTime* out) {
  SYSTEMTIME utc;
  ::GetSystemTime(&utc);
  SYSTEMTIME local;
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
  ULONGLONG utc_ticks = 0;
  ULONGLONG local_ticks = 0;
  if (!ticks_of(utc, &utc_ticks) || !ticks_of(local, &local_ticks)) {
    return false;
  }
  constexpr LONGLONG kTicksPerMinute = 600000000LL;
  const LONGLONG difference =
      static_cast<LONGLONG>(local_ticks) - static_cast<LONGLONG>(utc_ticks);
  // Rounded to the nearest minute: both readings carry the same seconds.
  const LONGLONG minutes =
      (difference + (difference >= 0 ? 1 : -1) * kTicksPerMinute / 2) /
      kTicksPerMinute;
  *out = LocalTime{local.wYear,
                   local.wMonth,
                   local.wDay,
                   local.wHour,
                   local.wMinute,
                   local.wSecond,
                   static_cast<int>(minutes)};
  return true;
}
