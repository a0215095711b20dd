/*
 * Decides from the locale variables whether the terminal takes Shift-JIS, by looking for known
 * spellings inside the first value that is set.
 */
#include "console/codeset.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace brv {

// Null and empty values are passed over. The first other value decides alone: LC_ALL=C gives false
// even when LANG is ja_JP.SJIS.
bool locale_is_shift_jis(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* chosen = "";
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v != nullptr && *v != '\0') {
      chosen = v;
      break;
    }
  }
  std::string name(chosen);
  // Lowers ASCII letters only, whatever locale the process runs in.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c + 0x20 : c); });
  constexpr std::array<std::string_view, 6> kNames = {"sjis",  "shift_jis",   "shift-jis",
                                                      "cp932", "windows-31j", "mskanji"};
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](std::string_view n) { return name.find(n) != std::string::npos; });
}

bool terminal_is_shift_jis() {
  return locale_is_shift_jis(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

}  // namespace brv
