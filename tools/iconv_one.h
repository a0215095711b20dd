#pragma once
// iconv asked about one character at a time: what the build-time table
// generator and the test that checks its tables both ask.
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

namespace brv::tools {

class IconvOne {
 public:
  IconvOne(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvOne() {
    if (ok()) iconv_close(cd_);
  }
  IconvOne(const IconvOne&) = delete;
  IconvOne& operator=(const IconvOne&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in` converted, from a fresh state; nullopt when iconv refuses.
  std::optional<std::string> convert(std::string in) {
    char buf[16];
    char* in_ptr = in.data();
    std::size_t in_left = in.size();
    char* out_ptr = buf;
    std::size_t out_left = sizeof buf;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
      return std::nullopt;
    return std::string(buf, sizeof buf - out_left);
  }

 private:
  iconv_t cd_;
};

inline std::string utf8_of(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace brv::tools
