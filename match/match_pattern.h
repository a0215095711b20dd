#pragma once
#include <string_view>

namespace brv {

// The one wildcard matcher of the program: commands, options, the DCU
// extension, the paging switch and image file names all go through it.
// '*' scans forward once and never backtracks; '?' takes one byte. Only
// ASCII a-z that stand alone fold: a byte after a Shift-JIS lead byte
// (0x81-0x9F, 0xE0-0xFC) is compared exactly, in the name and the pattern.
bool match_pattern(std::string_view name, std::string_view pattern);

}  // namespace brv
