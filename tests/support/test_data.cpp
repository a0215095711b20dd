#include "tests/support/test_data.h"

#include <algorithm>
#include <array>
#include <memory>

#include "image/sector_source.h"

namespace brv::testing {

std::string spinner_for(int clusters) {
  static constexpr char kGrowing[] = ".\xA1oO0@";
  std::string s;
  for (int i = 0, c = 0; i < clusters; ++i) {
    if (c < 24) {
      s += kGrowing[c / 4];
      s += "\033[1D";
      ++c;
    } else {
      s += '*';
      c = 0;
    }
  }
  return s;
}

std::string as_utf8_terminal(const std::string& cp932_spinner) {
  std::string s;
  for (char c : cp932_spinner) {
    if (c == '\xA1') {
      s += "\xEF\xBD\xA1";
    } else {
      s += c;
    }
  }
  return s;
}

std::string contents_of(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1u;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::time_t utc(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return timegm(&t);
}

ImageState image_from(std::vector<std::uint8_t> bytes) {
  std::array<std::uint8_t, 24> boot{};
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), boot.size()), boot.begin());
  ImageState image;
  image.attach(SectorSource(std::make_shared<MemoryImageFile>(std::move(bytes)), 0),
               DiskGeometry::from_boot_record(boot), false);
  return image;
}

}  // namespace brv::testing
