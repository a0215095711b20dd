#include "host/host_name.h"

#include <algorithm>
#include <optional>

#include "console/codec.h"

namespace brv {
namespace {

// The longest file name Linux and the BSDs take, in bytes.
constexpr std::size_t kNameMax = 255;

// The characters that reorder the text around them (the bidirectional
// embeddings, overrides, isolates and marks): a name holding one shows in
// a listing as another name than the one it is.
bool is_bidi_control(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A long name from a damaged or hostile disk may hold anything a short
// name never does: a '/' would reach another directory, "." and ".." name
// the ones there are, and control characters (C0, DEL, C1, the
// bidirectional ones) make names no one can type or list safely. Such a
// name gives way to the short one.
bool safe_long_name(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return std::none_of(name.begin(), name.end(), [](char16_t c) {
    return c == u'/' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_bidi_control(c);
  });
}

void append_escaped(unsigned char byte, std::string& out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

// The length of the character at the start of `s` that a host name may
// hold as it is; 0 for a byte that must be escaped.
std::size_t kept_length(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x20 || c == 0x7F) return 0;
  return cp932_char_length(s);
}

}  // namespace

EntryName::EntryName(std::string short_cp932, std::u16string long_utf16)
    : cp932(std::move(short_cp932)), long_name(std::move(long_utf16)) {
  std::replace(cp932.begin(), cp932.end(), '/', '_');
  std::replace(cp932.begin(), cp932.end(), '\0', '_');
}

// '%' itself is kept, so that every name of valid characters is what it
// always was; a name that an escape makes the same as another's is one
// host name for both, which the copy reports instead of writing twice.
std::string host_file_name(std::string_view cp932, bool convert) {
  // A name field that starts with a blank gives an empty name: its first
  // byte, the blank, is what stands for it.
  if (cp932.empty()) return "%20";
  if (cp932 == ".") return "%2E";
  if (cp932 == "..") return "%2E%2E";
  std::string out;
  std::size_t kept_from = 0;
  const auto keep_up_to = [&](std::size_t end) {
    const std::string_view run = cp932.substr(kept_from, end - kept_from);
    out += convert ? cp932_to_utf8(run) : std::string(run);
  };
  for (std::size_t i = 0; i < cp932.size();) {
    const std::size_t length = kept_length(cp932.substr(i));
    if (length > 0) {
      i += length;
      continue;
    }
    keep_up_to(i);
    append_escaped(static_cast<unsigned char>(cp932[i]), out);
    kept_from = ++i;
  }
  keep_up_to(cp932.size());
  return out;
}

std::string host_entry_name(const EntryName& name, bool convert) {
  if (safe_long_name(name.long_name)) {
    // In a Shift-JIS locale a character CP932 lacks has no host form.
    const std::optional<std::string> host = convert ? utf16_to_utf8(name.long_name) : utf16_to_cp932(name.long_name);
    if (host && host->size() <= kNameMax) return *host;
  }
  return host_file_name(name.cp932, convert);
}

}  // namespace brv
