#ifndef FYLOX_PLATFORM_CLOCK_H_
#define FYLOX_PLATFORM_CLOCK_H_

/// The system's clock, as the people reading a log tell time: the local
/// date and time and how far that is from UTC.

/// One moment in local time, with the offset of the local zone from UTC at
/// that moment (east positive: +60 for an hour ahead of UTC).
struct LocalTime {
  int year;
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60, a leap second included
  int utc_offset_minutes;
};

/// The local time now, from one reading of the clock; false when the
/// system cannot say.
bool clock_local_time(LocalTime* out);

#endif  // FYLOX_PLATFORM_CLOCK_H_
