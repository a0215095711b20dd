/*
 * Unpacks the two 16-bit words of a stored date and time and, as a separate step, pulls the fields
 * into the calendar, so that decoding alone never alters what the disk holds.
 */
#include "image/dos_time.h"

#include <algorithm>

namespace brv {
namespace {

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

DosDateTime DosDateTime::decode(std::uint16_t date, std::uint16_t time) {
  DosDateTime d;
  d.year = 1980 + (date >> 9);
  d.month = (date >> 5) & 0x0F;
  d.day = date & 0x1F;
  d.hour = time >> 11;
  d.minute = (time >> 5) & 0x3F;
  d.second = (time & 0x1F) * 2;
  return d;
}

DosDateTime DosDateTime::clamped() const {
  DosDateTime c = *this;
  c.month = std::clamp(month, 1, 12);
  // Uses the month already clamped: a stored 15 would index past the table.
  c.day = std::clamp(day, 1, days_in_month(year, c.month));
  c.hour = std::min(hour, 23);
  c.minute = std::min(minute, 59);
  // The five stored bits reach 62 (31 * 2).
  c.second = std::min(second, 59);
  return c;
}

}  // namespace brv
