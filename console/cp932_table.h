#pragma once
#include <cstddef>
#include <cstdint>

// CP932's characters, written at build time by tools/make_cp932_table.cpp
// from iconv's answers (the build fails when iconv's two directions
// disagree; tests/cp932_table_test.cpp compares them with iconv again).
namespace brv::cp932 {

constexpr int kLeadCount = 60;  // lead bytes 0x81-0x9F and 0xE0-0xFC

constexpr int lead_index(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }

// The code point of each double-byte character at lead_index(lead) * 256 +
// trail; 0 where the pair is none.
extern const std::uint16_t kPairCodePoints[kLeadCount * 256];

// What a code point above U+007F encodes to: a lead byte << 8 | a trail
// byte, one byte, or kNothing (the tag characters U+E0000-U+E007F, which
// are dropped). Sorted by code point; one that is absent has no form.
constexpr std::uint16_t kNothing = 0xFFFF;
struct CodeOf {
  std::uint32_t code_point;
  std::uint16_t code;
};
extern const CodeOf kCodes[];
extern const std::size_t kCodeCount;

}  // namespace brv::cp932
