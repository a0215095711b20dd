/*
 * Copies files out of the open image to a host directory, either by pattern from a chosen
 * directory or, for a batch run, everything from the root. Both ways take keep or replace from the
 * session's options and turn a false result into had_failure. That flag is set here but not
 * cleared, so one failure outlasts later successes.
 */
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

void batch_extract(Session& session, const std::string& volume_directory) {
  if (!session.file_system) {
    session.console.print_line("not open\n");
    return;
  }
  const std::string prefix = destination_prefix(session.options.extract_dest);
  if (volume_directory.empty()) {
    // copy_out hides the cursor itself; the other branch calls the extractor directly and so needs
    // its own HiddenCursor.
    copy_out(session, "*", kRootDirectory, prefix);
  } else {
    // The destination the user names may be a link; the directory brv adds
    // below it is made as the tree's own are, never followed elsewhere.
    HiddenCursor cursor(session.console);
    auto dest =
        session.host.destination(prefix, session.options.opt_never_overwrite ? Existing::keep : Existing::replace);
    if (!extract_files_below(*session.file_system, session.console, "*", kRootDirectory, *dest, volume_directory,
                             session.copies, session.cwd.image_path()))
      session.had_failure = true;
  }
  // Reached after a failed copy too, so the image is closed either way.
  session.file_system.reset();
}

}  // namespace brv
