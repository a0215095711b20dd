#include "match/match_pattern.h"

namespace brv {
namespace {

unsigned char fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c;
}

}  // namespace

bool match_pattern(std::string_view name, std::string_view pattern) {
  // Each text ends at its first zero byte, as the C strings of the image and
  // the typed line do: nothing after it is compared.
  name = name.substr(0, name.find('\0'));
  pattern = pattern.substr(0, pattern.find('\0'));
  std::size_t n = 0;
  std::size_t p = 0;
  // An ended string supplies a zero byte, as a C string would.
  auto name_at = [&](std::size_t i) -> unsigned char {
    return i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
  };
  auto pattern_at = [&](std::size_t i) -> unsigned char {
    return i < pattern.size() ? static_cast<unsigned char>(pattern[i]) : 0;
  };
  while (n < name.size() || p < pattern.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      if (n < name.size()) {
        ++n;
        // The scan after the first character compares raw bytes, unfolded.
        const unsigned char stop = pattern_at(p + 1);
        while (n < name.size() && name_at(n) != stop) ++n;
      }
      ++p;
    } else if (p < pattern.size() && pattern[p] == '?') {
      if (n < name.size()) ++n;
      ++p;
    } else {
      if (fold(name_at(n)) != fold(pattern_at(p))) return false;
      if (n < name.size()) ++n;
      if (p < pattern.size()) ++p;
    }
  }
  return true;
}

}  // namespace brv
