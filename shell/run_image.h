#pragma once
#include <string>

#include "shell/session.h"

namespace brv {

enum class RunOutcome { closed, ended };

// One image from start to finish: open it, then either extract it whole
// (with -e) or give the prompt until `close`, `end` or the end of input.
RunOutcome run_image(Session& session, const std::string& image_path);

// The prompt of an open image (or of "no file"), line after line, until
// `close`, `end` or the end of input.
RunOutcome run_prompt(Session& session);

}  // namespace brv
