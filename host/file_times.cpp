#include "host/file_times.h"

#include <initializer_list>

namespace brv {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

bool same_wall_clock(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// mktime with tm_isdst -1 settles the hour that repeats when summer time
// ends by the conversion before it, so equal times could come out an hour
// apart from one file to the next. Standard time is tried first, then
// summer time, and the first that reads back as the same wall clock wins; a
// time in the hour skipped when summer time begins takes the standard-time
// reading.
std::time_t local_time_by_mktime(const struct tm& wall) {
  for (const int dst : {0, 1}) {
    struct tm t = wall;
    t.tm_isdst = dst;
    const std::time_t when = mktime(&t);
    struct tm back {};
    if (when != -1 && localtime_r(&when, &back) != nullptr && same_wall_clock(back, wall)) return when;
  }
  struct tm t = wall;
  t.tm_isdst = 0;
  return mktime(&t);
}

// The same answer through localtime_r alone, which reads the zone once,
// where mktime looks at it again on every call. The zone's offsets a day
// either side of the time are the candidates; a wall clock one of them
// alone reads back as is that one's, and a repeated hour takes the
// standard-time reading. Anything else is left to mktime.
std::time_t local_time(const struct tm& wall) {
  const std::int64_t as_utc = days_from_civil(wall.tm_year + 1900, static_cast<unsigned>(wall.tm_mon + 1),
                                              static_cast<unsigned>(wall.tm_mday)) *
                                  86400 +
                              wall.tm_hour * 3600 + wall.tm_min * 60 + wall.tm_sec;
  std::time_t found[2] = {-1, -1};  // by tm_isdst: standard, summer
  int readings = 0;
  long tried[3] = {};
  int offsets = 0;
  for (const std::int64_t probe : {as_utc - 86400, as_utc, as_utc + 86400}) {
    const auto at = static_cast<std::time_t>(probe);
    struct tm there {};
    if (localtime_r(&at, &there) == nullptr) return local_time_by_mktime(wall);
    const long offset = there.tm_gmtoff;
    bool seen = false;
    for (int i = 0; i < offsets; ++i) seen = seen || tried[i] == offset;
    if (seen) continue;
    tried[offsets++] = offset;
    const auto when = static_cast<std::time_t>(as_utc - offset);
    struct tm back {};
    if (localtime_r(&when, &back) == nullptr || !same_wall_clock(back, wall)) continue;
    const int slot = back.tm_isdst > 0 ? 1 : 0;
    if (found[slot] != -1) return local_time_by_mktime(wall);
    found[slot] = when;
    ++readings;
  }
  if (readings == 0) return local_time_by_mktime(wall);
  return found[0] != -1 ? found[0] : found[1];
}

}  // namespace

void read_time_zone() { tzset(); }

struct timespec host_time(const LocalTime& local) {
  struct tm t {};
  t.tm_year = local.year - 1900;
  t.tm_mon = local.month - 1;
  t.tm_mday = local.day;
  t.tm_hour = local.hour;
  t.tm_min = local.minute;
  t.tm_sec = local.second;
  struct timespec ts {};
  ts.tv_sec = local_time(t);
  return ts;
}

}  // namespace brv
