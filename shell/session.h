#pragma once
#include <memory>
#include <string>

#include "console/console.h"
#include "disk/opened_image.h"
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
  // The image file that the open volume (or the last one chosen) is of.
  std::shared_ptr<const OpenedImage> opened;
  // The file system of the volume open at the prompt; none before the
  // first and after `close`.
  std::unique_ptr<FileSystem> file_system;
  CurrentDirectory cwd;
  // Set when an image could not be opened or a file could not be written.
  bool had_failure = false;
  // What the copies of this run have done, over all its images.
  CopyRecord copies;
};

// How choosing a volume of an opened image ended.
enum class VolumeChoice {
  opened,   // the volume is the session's image
  skipped,  // its table names another system than FAT: passed over, and no failure
  failed,   // the user was told why; the session has had a failure
};

// Opens the image file at `path` once, in place of the image open before
// (whose volume is closed): its container, its disks and their volumes,
// kept as the session's opened image. Tells the DCU note and the
// container's notes, or "can't open" or "error"; null then, and the
// session has had a failure. No volume is open yet.
std::shared_ptr<const OpenedImage> load_image_file(Session& session, const std::string& path);

// Makes volume `index` (from 0) of `image` the session's image, in place
// of the volume open before, and tells the user what it is: the partition
// table (when `list_table`), which disk or volume of several, "error", the
// geometry report and the container's lines, or why it cannot be used.
// Nothing of the file is read again but the volume's own sectors.
VolumeChoice choose_volume(Session& session, std::shared_ptr<const OpenedImage> image, std::size_t index,
                           bool list_table);

// What the prompt's `open` does: a new image in place of the one before,
// protected from copies for the rest of the run as the arguments are, its
// file read once, then its volume `index` chosen, with its table.
VolumeChoice open_new_image(Session& session, const std::string& path, std::size_t index);

// The volume that the -pN option chooses, from 0: the first without it.
std::size_t chosen_volume(const Session& session);

// Every image command starts here: false, after "Please open file", when no
// image is open.
bool require_open_image(Session& session);

}  // namespace brv
