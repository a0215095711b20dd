// Writes the CP932 tables of console/cp932_table.h as a C++ source, asking
// the C library's iconv for every answer, so that brv itself converts
// without iconv and without building anything when it starts.
//
// Fails (and so fails the build) when iconv cannot convert at all, or when
// its two directions disagree: every double-byte character must encode to a
// code that decodes to the same character, and every double-byte code a
// code point encodes to must be a character.
//
// usage: make_cp932_table OUTPUT.cpp

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "iconv_one.h"

namespace {

using brv::tools::IconvOne;
using brv::tools::utf8_of;

bool is_lead(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail(unsigned c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
int lead_index(unsigned c) { return c <= 0x9F ? static_cast<int>(c) - 0x81 : static_cast<int>(c) - 0xE0 + 31; }

// The one code point `utf8` holds; nullopt when it holds anything else.
std::optional<std::uint32_t> code_point_of(const std::string& utf8) {
  if (utf8.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  if (utf8.size() != len) return std::nullopt;
  std::uint32_t cp = len == 1 ? b0 : b0 & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
  return cp;
}

constexpr std::uint16_t kNothing = 0xFFFF;  // as in console/cp932_table.h

int fail(const char* what, unsigned value) {
  std::fprintf(stderr, "make_cp932_table: %s (0x%X)\n", what, value);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_cp932_table OUTPUT.cpp\n");
    return 2;
  }
  IconvOne decode("UTF-8", "CP932");
  IconvOne encode("CP932", "UTF-8");
  if (!decode.ok() || !encode.ok()) return fail("iconv has no CP932", 0);

  std::vector<std::uint16_t> pairs(60 * 256, 0);
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead(lead)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_trail(trail)) continue;
      const auto utf8 = decode.convert(std::string{static_cast<char>(lead), static_cast<char>(trail)});
      if (!utf8) continue;
      const auto cp = code_point_of(*utf8);
      if (!cp || *cp < 0x80 || *cp > 0xFFFF)
        return fail("a pair decodes to no single BMP character", lead << 8 | trail);
      pairs[static_cast<std::size_t>(lead_index(lead) * 256) + trail] = static_cast<std::uint16_t>(*cp);
    }
  }

  std::map<std::uint32_t, std::uint16_t> codes;
  for (std::uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const auto bytes = encode.convert(utf8_of(cp));
    if (!bytes) continue;
    if (bytes->empty()) {
      codes[cp] = kNothing;
      continue;
    }
    if (bytes->size() > 2) return fail("a code point encodes to no one- or two-byte code", cp);
    const auto b0 = static_cast<unsigned char>((*bytes)[0]);
    if (bytes->size() == 1) {
      codes[cp] = b0;
    } else {
      const auto b1 = static_cast<unsigned char>((*bytes)[1]);
      if (!is_lead(b0) || !is_trail(b1)) return fail("a code point encodes to no lead and trail byte", cp);
      codes[cp] = static_cast<std::uint16_t>(b0 << 8 | b1);
    }
  }

  // Both directions must agree.
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead(lead)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::uint16_t cp = pairs[static_cast<std::size_t>(lead_index(lead) * 256) + trail];
      if (cp == 0) continue;
      const auto it = codes.find(cp);
      if (it == codes.end()) return fail("a pair's character has no code", lead << 8 | trail);
      if (it->second == kNothing) return fail("a pair's character encodes to nothing", lead << 8 | trail);
      if (it->second > 0xFF &&
          pairs[static_cast<std::size_t>(lead_index(it->second >> 8) * 256) + (it->second & 0xFF)] != cp)
        return fail("a pair's character encodes to another character", lead << 8 | trail);
    }
  }
  // A code point may encode to a look-alike (U+00A2 to the full-width
  // cent sign), but never to a pair that is no character.
  for (const auto& [cp, code] : codes) {
    if (code > 0xFF && code != kNothing &&
        pairs[static_cast<std::size_t>(lead_index(code >> 8) * 256) + (code & 0xFF)] == 0)
      return fail("a code point encodes to a pair that is no character", cp);
  }

  const std::string out_path = argv[1];
  const std::string tmp_path = out_path + ".tmp";
  FILE* f = std::fopen(tmp_path.c_str(), "w");
  if (f == nullptr) return fail("cannot write the output", 0);
  std::fprintf(f, "// Written by tools/make_cp932_table.cpp from iconv's answers; not edited by hand.\n");
  std::fprintf(f, "#include \"console/cp932_table.h\"\n\nnamespace brv::cp932 {\n\n");
  std::fprintf(f, "const std::uint16_t kPairCodePoints[kLeadCount * 256] = {");
  for (std::size_t i = 0; i < pairs.size(); ++i) std::fprintf(f, "%s0x%X,", i % 16 == 0 ? "\n" : "", pairs[i]);
  std::fprintf(f, "\n};\n\nconst CodeOf kCodes[] = {");
  std::size_t n = 0;
  for (const auto& [cp, code] : codes) std::fprintf(f, "%s{0x%X,0x%X},", n++ % 8 == 0 ? "\n" : "", cp, code);
  std::fprintf(f, "\n};\n\nconst std::size_t kCodeCount = %zu;\n\n}  // namespace brv::cp932\n", codes.size());
  if (std::fclose(f) != 0 || std::rename(tmp_path.c_str(), out_path.c_str()) != 0)
    return fail("cannot write the output", 0);
  return 0;
}
