#pragma once
#include <string>

#include "console/console.h"
#include "driver/options.h"
#include "host/host.h"
#include "image/image_state.h"
#include "shell/prompt_label.h"

namespace brv {

// What one run of the program works on: the options, the console, the host,
// the open image and the prompt label.
struct Session {
  Session(const Options& o, Console& c, Host& h) : options(o), console(c), host(h) {}

  const Options& options;
  Console& console;
  Host& host;
  ImageState image;
  PromptLabel label;
  // Set when an image could not be opened or a file could not be written.
  bool had_failure = false;

  ImageOptions image_options() const { return {options.opt_force_2hd, options.opt_force_dcu}; }
};

// Opens `path` as the session's image and sets the label to match.
void open_session_image(Session& session, const std::string& path);

// Every image command starts here: false, after "Please open file", when no
// image is open.
bool require_open_image(Session& session);

}  // namespace brv
