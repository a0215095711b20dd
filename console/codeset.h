#pragma once
#include <string_view>

namespace brv {

// The terminal's codeset from the locale: the first non-empty of LC_ALL,
// LC_CTYPE and LANG. True when it names Shift-JIS, so bytes go out as stored.
bool locale_is_shift_jis(const char* lc_all, const char* lc_ctype, const char* lang);
bool terminal_is_shift_jis();

}  // namespace brv
