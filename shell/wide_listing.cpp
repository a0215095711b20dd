#include "shell/wide_listing.h"

#include <algorithm>

namespace brv {
namespace {

constexpr std::size_t kScreenRows = 20;
constexpr std::size_t kGap = 2;

bool is_wide(std::uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

std::size_t display_width(std::string_view name, bool utf8) {
  if (!utf8) return name.size();  // Shift-JIS: a double-byte character is two columns
  std::size_t width = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + len > name.size()) len = 1;
    std::uint32_t cp = c;
    if (len > 1) {
      cp = c & (0x7Fu >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3Fu);
    }
    width += is_wide(cp) ? 2u : 1u;
    i += len;
  }
  return width;
}

void print_wide_listing(Session& session, const std::string& pattern) {
  Console& console = session.console;
  const auto names = session.host.list_files(pattern.empty() ? "*" : pattern);
  if (names.empty()) return;
  const bool utf8 = console.converts();
  std::size_t widest = 0;
  for (const auto& n : names) widest = std::max(widest, display_width(n, utf8));
  const std::size_t column = widest + kGap;
  const std::size_t screen = static_cast<std::size_t>(std::max(session.host.terminal_columns(), 1));
  const std::size_t per_row = std::max<std::size_t>(1, screen / column);
  const std::size_t rows = (names.size() + per_row - 1) / per_row;

  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t k = 0; k < per_row; ++k) {
      const std::size_t i = row * per_row + k;
      if (i >= names.size()) break;
      console.print_host(names[i]);
      const bool last_in_row = k + 1 == per_row || i + 1 == names.size();
      if (!last_in_row) console.print(std::string(column - display_width(names[i], utf8), ' '));
    }
    console.print("\n");
    if ((row + 1) % kScreenRows == 0 && row + 1 < rows) console.pause_for_key();
  }
}

}  // namespace brv
