#pragma once
#include <cstdint>
#include <ctime>

namespace brv {

// A DOS date and time word (local time) as the host's time. Fields out of
// range are clamped, never carried into the next month or day.
struct timespec dos_to_timespec(std::uint16_t date, std::uint16_t time);

}  // namespace brv
