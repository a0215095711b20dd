#pragma once
#include <string_view>

#include "shell/command.h"

namespace brv {

struct CommandTableEntry {
  std::string_view pattern;  // the argument, if any, stands where '*' does
  CommandHandler handler;
};

// The entry for a line: the first of the table whose pattern matches it, or
// nullptr when none does.
const CommandTableEntry* find_command(std::string_view image_line);

}  // namespace brv
