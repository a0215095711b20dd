#pragma once
#include <string_view>

namespace brv {

// The one wildcard matcher of the program: commands, options, the DCU
// extension, the paging switch and image file names all go through it.
// '*' scans forward once and never backtracks; only ASCII a-z fold.
bool match_pattern(std::string_view name, std::string_view pattern);

}  // namespace brv
