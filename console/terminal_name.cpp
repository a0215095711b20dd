/*
 * Puts '?' in place of control characters in a name bound for the terminal, byte by byte for CP932
 * and by decoded sequence for UTF-8.
 */
#include "console/terminal_name.h"

#include "console/codec.h"

namespace brv {
namespace {

bool is_c0_or_delete(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string terminal_safe_cp932(std::string_view cp932) {
  std::string out(cp932);
  // CP932 trail bytes start at 0x40 and skip 0x7F, so no double-byte character is broken here.
  for (char& c : out)
    if (is_c0_or_delete(static_cast<unsigned char>(c))) c = '?';
  return out;
}

std::string terminal_safe_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Sequence ch = decode_utf8(utf8.substr(i));
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (ch.length == 0) {
      // A stray 0x80 to 0x9F could act as a C1 control; other stray bytes pass unchanged.
      out.push_back(b >= 0x80 && b <= 0x9F ? '?' : utf8[i]);
      ++i;
    } else if (ch.code_point < 0x20 || ch.code_point == 0x7F || (ch.code_point >= 0x80 && ch.code_point <= 0x9F)) {
      out.push_back('?');
      i += ch.length;
    } else {
      out.append(utf8.substr(i, ch.length));
      i += ch.length;
    }
  }
  return out;
}

std::string terminal_safe_utf16(std::u16string_view utf16, bool as_utf8) {
  const std::string text = utf16_shown(utf16, as_utf8);
  return as_utf8 ? terminal_safe_utf8(text) : terminal_safe_cp932(text);
}

}  // namespace brv
