#pragma once
#include <string>

#include "shell/session.h"

namespace brv {

// The host's files matching `pattern` (all of the current directory when it
// is empty) in columns across the terminal, a screen of 20 rows at a time.
void print_wide_listing(Session& session, const std::string& pattern);

// Columns a host name takes on the terminal.
std::size_t display_width(std::string_view name, bool utf8);

}  // namespace brv
