#include "shell/batch_extract.h"

#include "console/cursor.h"
#include "extract/extract_files.h"

namespace brv {

std::string destination_prefix(const std::string& destination) {
  if (destination.empty()) return "./";
  if (destination.back() == '/') return destination;
  return destination + "/";
}

void copy_out(Session& session, std::string_view pattern, DirectoryId dir, const std::string& prefix) {
  HiddenCursor cursor(session.console);
  auto dest =
      session.host.destination(prefix, session.options.opt_never_overwrite ? Existing::keep : Existing::replace);
  if (!extract_files(*session.file_system, session.console, pattern, dir, *dest, session.copies,
                     session.cwd.image_path()))
    session.had_failure = true;
}

void batch_extract(Session& session, const std::string& subdir) {
  if (!session.file_system) {
    session.console.print_line("not open\n");
    return;
  }
  copy_out(session, "*", kRootDirectory, destination_prefix(session.options.extract_dest) + subdir);
  session.file_system.reset();
}

}  // namespace brv
