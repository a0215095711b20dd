#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace brv {

// The name an entry of the image gives a host file: its short name (the
// image's CP932 bytes as the directory stores them), and the long name the
// image keeps for it (UTF-16), empty when it has none. '/' and NUL, which
// no host name can hold, become '_' here, in the name copy shows too;
// neither is ever the trail byte of a Shift-JIS character, so no character
// is split.
struct EntryName {
  EntryName(std::string short_cp932, std::u16string long_utf16 = {});
  EntryName(const char* short_cp932) : EntryName(std::string(short_cp932)) {}

  std::string cp932;
  std::u16string long_name;
};

// A short name from the image as a host file name: UTF-8 on a UTF-8 system,
// the stored Shift-JIS bytes where the locale names Shift-JIS. A byte that
// is a control character or starts no CP932 character becomes "%XX", its
// value in hex, and a name that would be empty, "." or ".." is escaped
// whole ("%20", "%2E", "%2E%2E"): the result holds no control byte, is
// valid in the host's codeset and is never empty, "." or "..".
std::string host_file_name(std::string_view cp932, bool convert);
// An entry's host name: its long name (UTF-8, or CP932 where the locale
// names Shift-JIS) when that makes a safe one, else its short name as above.
// This is the one way an entry's name becomes a host name; everything that
// writes or names a host file takes it from here.
std::string host_entry_name(const EntryName& name, bool convert);

}  // namespace brv
