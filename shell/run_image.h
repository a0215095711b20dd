#pragma once
#include <string>

#include "shell/session.h"

namespace brv {

enum class RunOutcome { closed, ended };

// "brv : PATH", the heading of an image (and of each further disk of one).
void print_image_heading(Console& console, const std::string& image_path);

// One image from start to finish, after its heading: open its file once,
// then either extract it whole (with -e) or give the prompt until `close`,
// `end` or the end of input; an image of several volumes, each in turn,
// each under a heading of its own, or the one -pN chooses.
RunOutcome run_image(Session& session, const std::string& image_path);

// The prompt of an open image (or of "no file"), line after line, until
// `close`, `end` or the end of input.
RunOutcome run_prompt(Session& session);

}  // namespace brv
