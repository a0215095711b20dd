#include "host/file_times.h"

#include <initializer_list>

namespace brv {
namespace {

// mktime with tm_isdst -1 settles the hour that repeats when summer time
// ends by the conversion before it, so equal times could come out an hour
// apart from one file to the next. Standard time is tried first, then
// summer time, and the first that reads back as the same wall clock wins; a
// time in the hour skipped when summer time begins takes the standard-time
// reading.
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
