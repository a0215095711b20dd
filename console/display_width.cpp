/*
 * Counts terminal columns by decoding a name one UTF-8 sequence at a time and weighing each code
 * point against a table of wide ranges.
 */
#include "console/display_width.h"

#include <cstdint>

#include "console/codec.h"

namespace brv {
namespace {

bool is_wide(std::uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

std::size_t display_width(std::string_view name, bool utf8) {
  if (!utf8) return name.size();
  std::size_t width = 0;
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Sequence ch = decode_utf8(name.substr(i));
    // A length of 0 marks a byte that starts no sequence; stepping one byte keeps the loop from
    // standing still.
    if (ch.length == 0) {
      ++width;
      ++i;
      continue;
    }
    width += is_wide(ch.code_point) ? 2u : 1u;
    i += ch.length;
  }
  return width;
}

}  // namespace brv
