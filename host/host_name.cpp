#include "host/host_name.h"

#include <algorithm>
#include <optional>

#include "console/codec.h"

namespace brv {
namespace {

// The longest file name Linux and the BSDs take, in bytes.
constexpr std::size_t kNameMax = 255;

// A long name from a damaged or hostile disk may hold anything a short
// name never does: a '/' would reach another directory, "." and ".." name
// the ones there are, and control characters (C0, DEL, C1) make names no
// one can type or list safely. Such a name gives way to the short one.
bool safe_long_name(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c == u'/' || c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

}  // namespace

std::string host_file_name(std::string_view cp932, bool convert) {
  return convert ? cp932_to_utf8(cp932) : std::string(cp932);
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
