#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brv {

// Code page 932 on one side, UTF-8 on the other. Bytes that are not valid
// CP932 (and every control byte) pass through unchanged, so nothing an image
// holds is ever dropped on the way out.
bool is_cp932_lead(unsigned char c);
// The length of the CP932 character that starts `s`: 1 for a byte below
// 0x80 or a half-width katakana, 2 for a lead byte and the trail byte it
// makes a character with; 0 where none starts (an empty `s`, 0x80, 0xA0,
// 0xFD-0xFF, a lead byte alone or with a byte that makes no character).
std::size_t cp932_char_length(std::string_view s);

class Cp932Decoder {
 public:
  // Appends the UTF-8 form of `in` to `out`. A lead byte at the end of `in`
  // waits for the next call, so a character split across writes converts.
  void feed(std::string_view in, std::string& out);
  // Passes a lead byte still waiting through unchanged.
  void finish(std::string& out);
  bool pending() const { return pending_ >= 0; }

 private:
  int pending_ = -1;
};

std::string cp932_to_utf8(std::string_view cp932);
std::string utf8_to_cp932(std::string_view utf8);

// Long names are UTF-16. Each conversion fails (nullopt) on an unpaired
// surrogate, and the CP932 one also on a character CP932 has no form for:
// such a name has no form there, rather than a wrong one.
std::optional<std::string> utf16_to_utf8(std::u16string_view utf16);
std::optional<std::string> utf16_to_cp932(std::u16string_view utf16);
// The same for showing: what has no form becomes '?'.
std::string utf16_shown(std::u16string_view utf16, bool as_utf8);

struct Utf8Sequence {
  std::uint32_t code_point = 0;
  std::size_t length = 0;  // 0: no well-formed sequence starts here
};

// The well-formed UTF-8 sequence at the start of `s`, ASCII included.
// Overlong forms, surrogates, code points beyond U+10FFFF and cut sequences
// are none.
Utf8Sequence decode_utf8(std::string_view s);

}  // namespace brv
