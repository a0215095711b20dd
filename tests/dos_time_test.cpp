// The date and time words of a directory entry: decoded once, as stored,
// and clamped into the calendar for the host.
#include <gtest/gtest.h>

#include <cstdint>

#include "image/dos_time.h"

namespace brv::testing {
namespace {

// Packs year, month and day into bits 9-15, 5-8 and 0-4. Nothing is masked, so a month above 15 or
// a day above 31 would spill into the field above it. 1995-03-03 gives 15 << 9 | 3 << 5 | 3 =
// 0x1E63.
std::uint16_t date_word(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Seconds go in as units of two, so 28 stands for 56 seconds; five bits reach 31, or 62 seconds.
std::uint16_t time_word(int hour, int minute, int two_secs) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | two_secs);
}

// The listing shows the fields as stored, out of range or not.
TEST(DosDateTime, DecodesTheFieldsAsStored) {
  EXPECT_EQ(DosDateTime::decode(date_word(1995, 3, 3), time_word(12, 34, 28)), (DosDateTime{1995, 3, 3, 12, 34, 56}));
  // Month 0 and day 0 name no calendar day, yet decode() must keep them; only clamped() raises
  // them to 1.
  EXPECT_EQ(DosDateTime::decode(0, 0), (DosDateTime{1980, 0, 0, 0, 0, 0}));
  // The largest value of each field: 1980 + 127 = 2107, and 31 units of two seconds = 62.
  EXPECT_EQ(DosDateTime::decode(0xFFFF, 0xFFFF), (DosDateTime{2107, 15, 31, 31, 63, 62}));
}

// Stored values may leave the calendar but must still fit their bit fields, since the packing
// helpers check nothing.
struct TimeRow {
  const char* what;
  int year, month, day;  // stored fields, possibly out of range
  int hour, minute, two_secs;
  int y, mo, d, h, mi, s;  // what the host gets
};

// A field too large stops at its limit and carries nothing upward: hour 24 becomes 23 on the same
// day. The day's limit follows the clamped month and the leap year rule, so February 30 becomes 29
// in 2000 but 28 in 2100.
TEST(DosDateTime, FieldsOutOfRangeAreClampedNeverRolledOver) {
  const TimeRow rows[] = {
      {"in range", 1995, 3, 3, 12, 34, 28, 1995, 3, 3, 12, 34, 56},
      {"all zero words", 1980, 0, 0, 0, 0, 0, 1980, 1, 1, 0, 0, 0},
      {"month 0", 1995, 0, 15, 1, 2, 3, 1995, 1, 15, 1, 2, 6},
      {"month 13", 1995, 13, 10, 0, 0, 0, 1995, 12, 10, 0, 0, 0},
      {"month 14", 1995, 14, 10, 0, 0, 0, 1995, 12, 10, 0, 0, 0},
      {"month 15, day 31", 1995, 15, 31, 0, 0, 0, 1995, 12, 31, 0, 0, 0},
      {"day 0", 1995, 6, 0, 0, 0, 0, 1995, 6, 1, 0, 0, 0},
      {"April 31", 1995, 4, 31, 0, 0, 0, 1995, 4, 30, 0, 0, 0},
      {"June 31", 2003, 6, 31, 22, 0, 0, 2003, 6, 30, 22, 0, 0},
      {"February 30, common year", 1995, 2, 30, 0, 0, 0, 1995, 2, 28, 0, 0, 0},
      {"February 29, common year", 1999, 2, 29, 0, 0, 0, 1999, 2, 28, 0, 0, 0},
      {"February 31, leap year", 1996, 2, 31, 0, 0, 0, 1996, 2, 29, 0, 0, 0},
      {"February 29, leap year", 2024, 2, 29, 0, 0, 0, 2024, 2, 29, 0, 0, 0},
      {"February 30, year 2000", 2000, 2, 30, 0, 0, 0, 2000, 2, 29, 0, 0, 0},
      {"February 30, year 2100", 2100, 2, 30, 0, 0, 0, 2100, 2, 28, 0, 0, 0},
      {"hour 24", 1995, 3, 3, 24, 0, 0, 1995, 3, 3, 23, 0, 0},
      {"hour 31", 1995, 3, 3, 31, 10, 5, 1995, 3, 3, 23, 10, 10},
      {"minute 60", 1995, 3, 3, 10, 60, 0, 1995, 3, 3, 10, 59, 0},
      {"minute 63", 1995, 3, 3, 10, 63, 0, 1995, 3, 3, 10, 59, 0},
      {"58 seconds", 1995, 3, 3, 10, 0, 29, 1995, 3, 3, 10, 0, 58},
      {"60 seconds", 1995, 3, 3, 10, 0, 30, 1995, 3, 3, 10, 0, 59},
      {"62 seconds", 1995, 3, 3, 10, 0, 31, 1995, 3, 3, 10, 0, 59},
      {"last day of the year, last second", 1999, 12, 31, 23, 59, 29, 1999, 12, 31, 23, 59, 58},
      {"every bit set", 2107, 15, 31, 31, 63, 31, 2107, 12, 31, 23, 59, 59},
  };
  for (const auto& row : rows) {
    // Going through the packed words doubles the seconds before the clamp: 30 units decode to 60,
    // which clamped() cuts to 59.
    const DosDateTime stored =
        DosDateTime::decode(date_word(row.year, row.month, row.day), time_word(row.hour, row.minute, row.two_secs));
    EXPECT_EQ(stored.clamped(), (DosDateTime{row.y, row.mo, row.d, row.h, row.mi, row.s})) << row.what;
  }
}

}  // namespace
}  // namespace brv::testing
