#pragma once
#include <cstdint>

namespace brv {

// A directory entry's date and time words, decoded: the fields as stored,
// which a damaged disk can hold out of range (month 0 or 15, day 0, hour
// 31, minute 63).
struct DosDateTime {
  int year = 1980;  // 1980 + bits 15-9 of the date
  int month = 0;    // bits 8-5
  int day = 0;      // bits 4-0
  int hour = 0;     // bits 15-11 of the time
  int minute = 0;   // bits 10-5
  int second = 0;   // bits 4-0, in two-second steps

  static DosDateTime decode(std::uint16_t date, std::uint16_t time);
  // The real calendar time nearest to it: each field clamped into its
  // range (month 0 is 1, day 32 of April is the 30th, hour 31 is 23), never
  // carried into the next month or day.
  DosDateTime clamped() const;

  bool operator==(const DosDateTime&) const = default;
};

}  // namespace brv
