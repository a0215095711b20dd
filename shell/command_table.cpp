/*
 * Finds the handler of a typed line by trying wildcard patterns in table order.
 */
#include "shell/command_table.h"

#include <array>

#include "match/match_pattern.h"

namespace brv {
namespace {

// "dir*" has no space before its '*', so "dir /p" hands over " /p" with the space, while "cd x"
// hands over "x".
constexpr std::array<CommandTableEntry, 10> kCommandTable = {{
    {"close", command_close},
    {"end", command_end},
    {"open", command_open},
    {"help", command_help},
    {"dir*", command_dir},
    {"cd *", command_cd},
    {"cat *", command_cat},
    {"type *", command_cat},
    {"copy *", command_copy},
    {". *", command_host},
}};

}  // namespace

const CommandTableEntry* find_command(std::string_view image_line) {
  for (const auto& entry : kCommandTable)
    if (match_pattern(image_line, entry.pattern)) return &entry;
  return nullptr;
}

}  // namespace brv
