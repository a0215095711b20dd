#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace brv {

// The name an entry of the image gives a host file: its short name (the
// image's CP932 bytes, already free of '/' and NUL), and the long name the
// image keeps for it (UTF-16), empty when it has none.
struct EntryName {
  EntryName(std::string short_cp932, std::u16string long_utf16 = {})
      : cp932(std::move(short_cp932)), long_name(std::move(long_utf16)) {}
  EntryName(const char* short_cp932) : EntryName(std::string(short_cp932)) {}

  std::string cp932;
  std::u16string long_name;
};

// A name from the image as a host file name: UTF-8 on a UTF-8 system, the
// stored Shift-JIS bytes where the locale names Shift-JIS.
std::string host_file_name(std::string_view cp932, bool convert);
// An entry's host name: its long name (UTF-8, or CP932 where the locale
// names Shift-JIS) when that makes a safe one, else its short name as above.
std::string host_entry_name(const EntryName& name, bool convert);

}  // namespace brv
