#include "shell/session.h"

#include "image/open_image.h"

namespace brv {

void open_session_image(Session& session, const std::string& path) {
  if (open_image(session.image, path, session.image_options(), session.host, session.console)) {
    session.label.set_image(path);
  } else {
    session.label.set_no_file();
    session.had_failure = true;
  }
}

bool require_open_image(Session& session) {
  if (session.image.is_open) return true;
  session.console.print_line("Please open file\n");
  return false;
}

}  // namespace brv
