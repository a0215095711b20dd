#pragma once
#include <span>
#include <string_view>

#include "shell/command.h"

namespace brv {

struct CommandTableEntry {
  std::string_view pattern;
  CommandHandler handler;
};

// Tried in order; the first pattern that matches the line wins.
std::span<const CommandTableEntry> command_table();

// The handler for a line, or nullptr when no pattern matches.
CommandHandler find_command(std::string_view image_line);

}  // namespace brv
