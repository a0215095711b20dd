#include "host/file_times.h"

#include <algorithm>

namespace brv {
namespace {

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The host time of a local wall-clock time. mktime with tm_isdst -1 settles
// the hour that repeats when summer time ends by the conversion before it,
// so equal DOS times could come out an hour apart from one file to the
// next. Standard time is tried first, then summer time, and the first that
// reads back as the same wall clock wins; a time in the hour skipped when
// summer time begins takes the standard-time reading.
std::time_t local_time(const struct tm& wall) {
  for (const int dst : {0, 1}) {
    struct tm t = wall;
    t.tm_isdst = dst;
    const std::time_t when = mktime(&t);
    struct tm back {};
    if (when != -1 && localtime_r(&when, &back) != nullptr && back.tm_year == wall.tm_year &&
        back.tm_mon == wall.tm_mon && back.tm_mday == wall.tm_mday && back.tm_hour == wall.tm_hour &&
        back.tm_min == wall.tm_min && back.tm_sec == wall.tm_sec) {
      return when;
    }
  }
  struct tm t = wall;
  t.tm_isdst = 0;
  return mktime(&t);
}

}  // namespace

struct timespec dos_to_timespec(std::uint16_t date, std::uint16_t time) {
  const int year = 1980 + (date >> 9);
  const int month = std::clamp((date >> 5) & 0x0F, 1, 12);
  const int day = std::clamp(date & 0x1F, 1, days_in_month(year, month));
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = std::min(time >> 11, 23);
  t.tm_min = std::min((time >> 5) & 0x3F, 59);
  t.tm_sec = std::min((time & 0x1F) * 2, 59);
  struct timespec ts {};
  ts.tv_sec = local_time(t);
  return ts;
}

}  // namespace brv
