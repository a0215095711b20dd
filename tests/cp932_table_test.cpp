// The built-in CP932 tables answer as the C library's iconv does, asked one
// character at a time: every pair of bytes, every code point.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "console/codec.h"
#include "tools/iconv_one.h"

namespace brv::testing {
namespace {

using tools::IconvOne;
using tools::utf8_of;

std::u16string utf16_of(std::uint32_t cp) {
  if (cp < 0x10000) return std::u16string(1, static_cast<char16_t>(cp));
  return {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

bool is_trail(unsigned c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// A lead byte and a trail byte make iconv's character; with any other
// second byte, or where iconv knows no character, the lead byte passes
// through as it is.
TEST(Cp932Table, EveryPairDecodesAsIconvDoes) {
  IconvOne decode("UTF-8", "CP932");
  ASSERT_TRUE(decode.ok());
  int characters = 0;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    if (!is_cp932_lead(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string got = cp932_to_utf8(pair);
      const auto want = is_trail(trail) ? decode.convert(pair) : std::nullopt;
      if (want) {
        ++characters;
        ASSERT_EQ(got, *want) << std::hex << lead << ' ' << trail;
      } else {
        ASSERT_EQ(got.substr(0, 1), pair.substr(0, 1)) << std::hex << lead << ' ' << trail;
        ASSERT_EQ(got.substr(1), cp932_to_utf8(pair.substr(1))) << std::hex << lead << ' ' << trail;
      }
    }
  }
  EXPECT_GT(characters, 7000);
}

// Every code point above U+007F takes iconv's code, from UTF-8 and from
// UTF-16; one iconv has none for stays as typed in UTF-8 and leaves a long
// name without a CP932 form.
TEST(Cp932Table, EveryCodePointEncodesAsIconvDoes) {
  IconvOne encode("CP932", "UTF-8");
  ASSERT_TRUE(encode.ok());
  for (std::uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = utf8_of(cp);
    const auto want = encode.convert(utf8);
    ASSERT_EQ(utf8_to_cp932(utf8), want.value_or(utf8)) << std::hex << cp;
    ASSERT_EQ(utf16_to_cp932(utf16_of(cp)), want) << std::hex << cp;
  }
}

}  // namespace
}  // namespace brv::testing
