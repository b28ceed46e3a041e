/*
 * Fills a LocalTime from one reading of the system clock, with the UTC offset in minutes (19800
 * seconds gives 330); on failure `out` stays untouched.
 */
#include <time.h>

#include "platform/clock.h"

bool clock_local_time(LocalTime* out) {
  const time_t now = ::time(nullptr);
  tm local{};
  if (now == static_cast<time_t>(-1) ||
      ::localtime_r(&now, &local) == nullptr) {
    return false;
  }
  *out = LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(local.tm_gmtoff / 60)};
  return true;
}
