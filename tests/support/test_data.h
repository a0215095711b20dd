#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_state.h"

namespace brv::testing {

// The spinner steps for `clusters` clusters read with one counter from 0.
std::string spinner_for(int clusters);
// The same bytes as a UTF-8 terminal gets them: 0xA1 is U+FF61.
std::string as_utf8_terminal(const std::string& cp932_spinner);
// Contents that hold every byte value, 0x00 and 0xA1 included.
std::string contents_of(std::size_t n, std::uint32_t seed);
std::size_t count_of(const std::string& text, std::string_view what);
// Seconds since the epoch of a UTC wall-clock time.
std::time_t utc(int y, int mo, int d, int h, int mi, int s);
// An open image on `bytes`, with the geometry its boot sector gives.
ImageState image_from(std::vector<std::uint8_t> bytes);

}  // namespace brv::testing
