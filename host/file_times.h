#pragma once
#include <cstdint>
#include <ctime>

namespace brv {

// A wall-clock time in the host's time zone, every field in its range.
struct LocalTime {
  int year = 1980;
  int month = 1;   // 1-12
  int day = 1;     // 1-31, within the month
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59

  bool operator==(const LocalTime&) const = default;
};

// Reads the host's time zone (TZ, or /etc/localtime) again: once for each
// destination, so that the files of one copy cost no look at it each.
void read_time_zone();
// The host's time of a local wall-clock time, in the zone read last.
struct timespec host_time(const LocalTime& local);

}  // namespace brv
