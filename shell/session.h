#pragma once
#include <memory>
#include <string>

#include "console/console.h"
#include "extract/extract_files.h"
#include "host/host.h"
#include "image/file_system.h"
#include "shell/current_dir.h"
#include "shell/session_options.h"

namespace brv {

// What one run of the program works on: the options, the console, the host,
// the open image and where the prompt stands in it.
struct Session {
  Session(const SessionOptions& o, Console& c, Host& h) : options(o), console(c), host(h) {}

  const SessionOptions& options;
  Console& console;
  Host& host;
  // The file system of the volume open at the prompt; none before the
  // first and after `close`.
  std::unique_ptr<FileSystem> file_system;
  CurrentDirectory cwd;
  // Set when an image could not be opened or a file could not be written.
  bool had_failure = false;
  // What the copies of this run have done, over all its images.
  CopyRecord copies;
};

struct ImageOpening {
  std::size_t volumes = 0;  // how many the image holds; 0 when its file cannot be opened
  bool skipped = false;     // the volume holds another system than FAT, by its table
};

// Opens volume `index` (from 0) of the image at `path` as the session's
// image, in place of the one open before, and tells the user what it is:
// the partition table (when `list_volumes`), which disk or volume of
// several, the DCU note, "error", the geometry report and the container's
// lines, or "can't open". A volume whose table names another system is
// skipped, and that is no failure.
ImageOpening open_session_image(Session& session, const std::string& path, std::size_t index,
                                bool list_volumes);

// The volume that the -pN option chooses, from 0: the first without it.
std::size_t chosen_disk(const Session& session);

// Every image command starts here: false, after "Please open file", when no
// image is open.
bool require_open_image(Session& session);

}  // namespace brv
