#include "console/codec.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <vector>

namespace brv {
namespace {

constexpr int kTrailCount = 256;

bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

int lead_index(unsigned char c) { return c <= 0x9F ? c - 0x81 : c - 0xE0 + 31; }

struct Utf8Char {
  std::array<char, 4> bytes{};
  unsigned char length = 0;  // 0: the pair is not a CP932 character
};

// Every double-byte character of CP932, converted once by iconv.
class PairTable {
 public:
  PairTable() : table_(60 * kTrailCount) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!is_cp932_lead(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!is_trail(static_cast<unsigned char>(trail))) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        Utf8Char out;
        char* in_ptr = in;
        std::size_t in_left = 2;
        char* out_ptr = out.bytes.data();
        std::size_t out_left = out.bytes.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) &&
            in_left == 0) {
          out.length = static_cast<unsigned char>(out.bytes.size() - out_left);
        }
        table_[static_cast<std::size_t>(lead_index(static_cast<unsigned char>(lead)) * kTrailCount + trail)] = out;
      }
    }
    iconv_close(cd);
  }

  const Utf8Char& lookup(unsigned char lead, unsigned char trail) const {
    return table_[static_cast<std::size_t>(lead_index(lead) * kTrailCount + trail)];
  }

 private:
  std::vector<Utf8Char> table_;
};

const PairTable& pair_table() {
  static const PairTable table;
  return table;
}

// Appends the character `lead` makes with the first byte of `rest` and
// returns 1, the bytes of `rest` it took; when they make none, appends
// `lead` as it is and returns 0. `rest` is not empty.
std::size_t append_lead(const PairTable& table, unsigned char lead, std::string_view rest, std::string& out) {
  const auto trail = static_cast<unsigned char>(rest[0]);
  const Utf8Char* ch = is_trail(trail) ? &table.lookup(lead, trail) : nullptr;
  if (ch == nullptr || ch->length == 0) {
    out.push_back(static_cast<char>(lead));
    return 0;
  }
  out.append(ch->bytes.data(), ch->length);
  return 1;
}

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

constexpr std::uint32_t kNoCodePoint = 0xFFFFFFFF;  // an unpaired surrogate

// Calls `each` with every code point of `utf16` in turn, kNoCodePoint for a
// surrogate without its other half.
template <class Each>
void for_each_code_point(std::u16string_view utf16, Each each) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const std::uint32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      each(0x10000 + ((u - 0xD800) << 10) + (std::uint32_t{utf16[i + 1]} - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      each(kNoCodePoint);
    } else {
      each(u);
    }
  }
}

class Utf8ToCp932 {
 public:
  Utf8ToCp932() : cd_(iconv_open("CP932", "UTF-8")) {}
  ~Utf8ToCp932() {
    if (ok()) iconv_close(cd_);
  }
  Utf8ToCp932(const Utf8ToCp932&) = delete;
  Utf8ToCp932& operator=(const Utf8ToCp932&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // One character; false when CP932 has no form for it.
  bool convert(std::string_view utf8_char, std::string& out) {
    char in[4];
    for (std::size_t i = 0; i < utf8_char.size(); ++i) in[i] = utf8_char[i];
    char buf[8];
    char* in_ptr = in;
    std::size_t in_left = utf8_char.size();
    char* out_ptr = buf;
    std::size_t out_left = sizeof buf;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0)
      return false;
    out.append(buf, sizeof buf - out_left);
    return true;
  }

 private:
  iconv_t cd_;
};

Utf8ToCp932& cp932_encoder() {
  static Utf8ToCp932 encoder;
  return encoder;
}

}  // namespace

bool is_cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void Cp932Decoder::feed(std::string_view in, std::string& out) {
  const PairTable& table = pair_table();
  std::size_t i = 0;
  if (pending_ >= 0 && !in.empty()) {
    const auto lead = static_cast<unsigned char>(pending_);
    pending_ = -1;
    i = append_lead(table, lead, in, out);
  }
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      // Runs of ASCII are the common case: copy them whole.
      std::size_t j = i + 1;
      while (j < in.size() && static_cast<unsigned char>(in[j]) < 0x80) ++j;
      out.append(in.data() + i, j - i);
      i = j;
    } else if (c >= 0xA1 && c <= 0xDF) {
      append_codepoint(0xFF61u + (c - 0xA1u), out);
      ++i;
    } else if (is_cp932_lead(c)) {
      if (i + 1 == in.size()) {
        pending_ = c;
        return;
      }
      i += 1 + append_lead(table, c, in.substr(i + 1), out);
    } else {
      out.push_back(static_cast<char>(c));
      ++i;
    }
  }
}

void Cp932Decoder::finish(std::string& out) {
  if (pending_ >= 0) out.push_back(static_cast<char>(pending_));
  pending_ = -1;
}

namespace {

// Appends the form of one code point in CP932, or in UTF-8 with `as_utf8`;
// false when it has none.
bool append_in(std::uint32_t cp, bool as_utf8, std::string& out) {
  if (cp == kNoCodePoint) return false;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return true;
  }
  if (as_utf8) {
    append_codepoint(cp, out);
    return true;
  }
  Utf8ToCp932& encoder = cp932_encoder();
  std::string utf8;
  append_codepoint(cp, utf8);
  return encoder.ok() && encoder.convert(utf8, out);
}

std::optional<std::string> utf16_to(std::u16string_view utf16, bool as_utf8) {
  std::string out;
  bool whole = true;
  for_each_code_point(utf16, [&](std::uint32_t cp) { whole = whole && append_in(cp, as_utf8, out); });
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view utf16) { return utf16_to(utf16, true); }

std::optional<std::string> utf16_to_cp932(std::u16string_view utf16) { return utf16_to(utf16, false); }

std::string utf16_shown(std::u16string_view utf16, bool as_utf8) {
  std::string out;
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
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2; min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3; min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4; min = 0x10000;
  } else {
    return {};
  }
  if (s.size() < len) return {};
  std::uint32_t cp = b0 & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3Fu);
  }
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

std::string utf8_to_cp932(std::string_view utf8) {
  Utf8ToCp932& encoder = cp932_encoder();
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const std::size_t len = decode_utf8(utf8.substr(i)).length;
    if (len == 0 || !encoder.ok() || !encoder.convert(utf8.substr(i, len), out)) {
      const std::size_t keep = len == 0 ? 1 : len;
      out.append(utf8.data() + i, keep);
      i += keep;
      continue;
    }
    i += len;
  }
  return out;
}

}  // namespace brv
