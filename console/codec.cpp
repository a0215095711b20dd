/*
 * Converts text between CP932, UTF-8 and UTF-16 by way of code points: one table turns a lead and
 * trail byte into a code point, a second one, searched by code point, gives the way back. The
 * stream decoder carries one piece of state from call to call, a lead byte whose trail byte has
 * not come yet, so its user must call finish() after the last feed() or lose that byte. The
 * byte-string conversions let through what they cannot convert; the strict UTF-16 ones give up on
 * the whole string instead.
 */
#include "console/codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/cp932_table.h"

namespace brv {
namespace {

// The code point of the character `lead` makes with `trail`; 0 when none.
std::uint32_t pair_code_point(unsigned char lead, unsigned char trail) {
  // The table is a flat array with 256 entries to each lead byte, so `lead` must already have
  // passed is_cp932_lead(); any value of `trail` stays within its row.
  return cp932::kPairCodePoints[cp932::lead_index(lead) * 256 + trail];
}

// Writes the UTF-8 form of a code point below U+10000 at `at`; returns its length.
std::size_t put_bmp_utf8(std::uint32_t cp, char* at) {
  if (cp < 0x800) {
    at[0] = static_cast<char>(0xC0 | (cp >> 6));
    at[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  at[0] = static_cast<char>(0xE0 | (cp >> 12));
  at[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  at[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

// Appends the character `lead` makes with the first byte of `rest` and
// returns 1, the bytes of `rest` it took; when they make none, appends
// `lead` as it is and returns 0. `rest` is not empty.
std::size_t append_lead(unsigned char lead, std::string_view rest, std::string& out) {
  const std::uint32_t cp = pair_code_point(lead, static_cast<unsigned char>(rest[0]));
  if (cp == 0) {
    out.push_back(static_cast<char>(lead));
    return 0;
  }
  char bytes[3];
  out.append(bytes, put_bmp_utf8(cp, bytes));
  return 1;
}

// The CP932 code of a code point above U+007F; 0 when it has none.
std::uint16_t code_of(std::uint32_t cp) {
  const cp932::CodeOf* begin = cp932::kCodes;
  const cp932::CodeOf* end = cp932::kCodes + cp932::kCodeCount;
  // The binary search needs kCodes sorted by ascending code point. It stops at the first entry not
  // below `cp`, which may be a different one or the end, hence both tests afterwards.
  const cp932::CodeOf* it =
      std::lower_bound(begin, end, cp, [](const cp932::CodeOf& c, std::uint32_t v) { return c.code_point < v; });
  return it != end && it->code_point == cp ? it->code : 0;
}

// Callers turn away code 0 beforehand. A code of kNothing adds no bytes, yet its character still
// counts as converted. Codes above 0xFF go out lead byte first: 0x82A0 becomes 0x82, 0xA0.
void append_code(std::uint16_t code, std::string& out) {
  if (code == cp932::kNothing) return;
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

// The length of the run of bytes below 0x80 that starts `s`.
std::size_t ascii_run(const char* s, std::size_t size) {
  std::size_t n = 0;
  // Eight bytes are tested at once for a set top bit, a test that does not depend on byte order;
  // memcpy allows any alignment. A word that fails is left to the byte loop below, which finds the
  // exact end and also handles a tail shorter than eight.
  for (; n + 8 <= size; n += 8) {
    std::uint64_t word;
    std::memcpy(&word, s + n, 8);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (n < size && static_cast<unsigned char>(s[n]) < 0x80) ++n;
  return n;
}

// Takes any code point up to U+10FFFF and does not look for surrogates, so callers must have dealt
// with them. U+1F600 takes the last branch and gives F0 9F 98 80.
void append_codepoint(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Lies above U+10FFFF, so no pair of surrogates can produce it.
constexpr std::uint32_t kNoCodePoint = 0xFFFFFFFF;  // an unpaired surrogate

// Calls `each` with every code point of `utf16` in turn, kNoCodePoint for a
// surrogate without its other half.
template <class Each>
void for_each_code_point(std::u16string_view utf16, Each each) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const std::uint32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // Each half gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
      // step of `i` keeps the low half from being reported again as unpaired.
      each(0x10000 + ((u - 0xD800) << 10) + (std::uint32_t{utf16[i + 1]} - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      each(kNoCodePoint);
    } else {
      each(u);
    }
  }
}

}  // namespace

bool is_cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::size_t cp932_char_length(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) return 1;
  if (!is_cp932_lead(c) || s.size() < 2) return 0;
  return pair_code_point(c, static_cast<unsigned char>(s[1])) == 0 ? 0 : 2;
}

void Cp932Decoder::feed(std::string_view in, std::string& out) {
  std::size_t i = 0;
  // An empty `in` leaves the waiting byte alone, since append_lead() reads the first byte of its
  // input. When the two make no character, `i` stays 0 and the loop treats that first byte as a
  // fresh start, perhaps a lead byte itself.
  if (pending_ >= 0 && !in.empty()) {
    const auto lead = static_cast<unsigned char>(pending_);
    pending_ = -1;
    i = append_lead(lead, in, out);
  }
  // Converted characters gather here and join `out` in pieces; runs of
  // ASCII, the common case, go from `in` to `out` whole.
  char held[256];
  std::size_t held_size = 0;
  const auto release = [&] {
    out.append(held, held_size);
    held_size = 0;
  };
  while (i < in.size()) {
    const std::size_t run = ascii_run(in.data() + i, in.size() - i);
    if (run > 0) {
      // What is held came before this run, so it must reach `out` first or the text would change
      // order.
      release();
      out.append(in.data() + i, run);
      i += run;
      if (i == in.size()) break;
    }
    // No branch below adds more than three bytes, so this one check covers them all.
    if (held_size + 3 > sizeof held) release();
    const auto c = static_cast<unsigned char>(in[i]);
    if (c >= 0xA1 && c <= 0xDF) {
      // The 63 half-width katakana lie in the same order in both sets: 0xB1 is 0x10 past 0xA1 and
      // becomes U+FF71, the bytes EF BD B1.
      held_size += put_bmp_utf8(0xFF61u + (c - 0xA1u), held + held_size);
      ++i;
    } else if (is_cp932_lead(c)) {
      if (i + 1 == in.size()) {
        pending_ = c;
        break;
      }
      const std::uint32_t cp = pair_code_point(c, static_cast<unsigned char>(in[i + 1]));
      // Only the lead byte is passed on; the byte after it is looked at again, so a line end or an
      // ASCII letter behind a stray lead byte keeps its own meaning.
      if (cp == 0) {
        held[held_size++] = static_cast<char>(c);
        ++i;
      } else {
        held_size += put_bmp_utf8(cp, held + held_size);
        i += 2;
      }
    } else {
      held[held_size++] = static_cast<char>(c);
      ++i;
    }
  }
  // Needed on both ways out of the loop, also when it stopped at a lead byte that now waits.
  release();
}

// Leaves the decoder ready for new text; a second call in a row adds nothing.
void Cp932Decoder::finish(std::string& out) {
  if (pending_ >= 0) out.push_back(static_cast<char>(pending_));
  pending_ = -1;
}

namespace {

// Appends the form of one code point in CP932, or in UTF-8 with `as_utf8`;
// false when it has none.
bool append_in(std::uint32_t cp, bool as_utf8, std::string& out) {
  // Every refusal comes before anything is appended, so on false `out` is unchanged and
  // utf16_shown() can put its '?' in that place.
  if (cp == kNoCodePoint) return false;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return true;
  }
  if (as_utf8) {
    append_codepoint(cp, out);
    return true;
  }
  const std::uint16_t code = code_of(cp);
  if (code == 0) return false;
  append_code(code, out);
  return true;
}

std::optional<std::string> utf16_to(std::u16string_view utf16, bool as_utf8) {
  std::string out;
  bool whole = true;
  // After the first failure the walk goes on but append_in() is no longer called; the part already
  // built is dropped.
  for_each_code_point(utf16, [&](std::uint32_t cp) { whole = whole && append_in(cp, as_utf8, out); });
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view utf16) { return utf16_to(utf16, true); }

std::optional<std::string> utf16_to_cp932(std::u16string_view utf16) { return utf16_to(utf16, false); }

std::string utf16_shown(std::u16string_view utf16, bool as_utf8) {
  std::string out;
  // One '?' stands for a whole code point, so a surrogate pair without a CP932 form shows as one
  // mark, not two.
  for_each_code_point(utf16, [&](std::uint32_t cp) {
    if (!append_in(cp, as_utf8, out)) out.push_back('?');
  });
  return out;
}

Utf8Sequence decode_utf8(std::string_view s) {
  if (s.empty()) return {};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  std::uint32_t min = 0;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms. `min` is the smallest
  // code point that needs this length.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    min = 0x10000;
  } else {
    return {};
  }
  if (s.size() < len) return {};
  // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  std::uint32_t cp = b0 & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 gives the surrogate
  // 0xD800; F4 90 80 80 gives 0x110000, past the end.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, len};
}

std::string cp932_to_utf8(std::string_view cp932) {
  Cp932Decoder decoder;
  std::string out;
  decoder.feed(cp932, out);
  decoder.finish(out);
  return out;
}

// Never fails, unlike utf16_to_cp932(): a character without a CP932 code keeps its UTF-8 bytes, so
// the result can mix both encodings.
std::string utf8_to_cp932(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const Utf8Sequence seq = decode_utf8(utf8.substr(i));
    const std::size_t len = seq.length;
    const std::uint16_t code = len == 0 ? 0 : code_of(seq.code_point);
    if (code == 0) {
      // A malformed byte is kept alone and decoding resumes right after it; this also guarantees
      // that the loop advances.
      const std::size_t keep = len == 0 ? 1 : len;
      out.append(utf8.data() + i, keep);
      i += keep;
      continue;
    }
    append_code(code, out);
    i += len;
  }
  return out;
}

}  // namespace brv
