#pragma once
#include <string>

#include "shell/session.h"

namespace brv {

// The host's files matching `pattern` (all of the current directory when it
// is empty) in columns across the terminal, a screen of 20 rows at a time.
void print_wide_listing(Session& session, const std::string& pattern);

}  // namespace brv
