/*
 * Tries an entry's short name first and converts the long name to CP932 only when that fails, so
 * an entry without a long name costs one comparison.
 */
#include "extract/entry_match.h"

#include <optional>
#include <string>

#include "console/codec.h"
#include "match/match_pattern.h"

namespace brv {

bool entry_matches(const FileEntry& e, std::string_view short_form, std::string_view pattern) {
  if (match_pattern(short_form, pattern)) return true;
  if (e.long_name.empty()) return false;
  const std::optional<std::string> long_form = utf16_to_cp932(e.long_name);
  return long_form && match_pattern(*long_form, pattern);
}

EntryName copy_name(const FileEntry& e) { return EntryName(e.short_name.up_to_spaces(), e.long_name); }

}  // namespace brv
