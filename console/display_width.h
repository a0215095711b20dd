#pragma once
#include <cstddef>
#include <string_view>

namespace brv {

// Columns a host name takes on the terminal. On a Shift-JIS terminal that is
// its byte count: a double-byte character is two columns. On a UTF-8 one,
// East Asian wide and full-width characters take two and every other
// character one, as does each byte outside a well-formed sequence.
std::size_t display_width(std::string_view name, bool utf8);

}  // namespace brv
