#include "host/file_times.h"

#include <algorithm>

namespace brv {
namespace {

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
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
  t.tm_isdst = -1;
  struct timespec ts {};
  ts.tv_sec = mktime(&t);
  return ts;
}

}  // namespace brv
