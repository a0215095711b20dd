#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "extract/copy_record.h"
#include "host/host_tree.h"
#include "image/image_state.h"

namespace brv {

// The most bytes of a file copied between two looks at the spinner and at
// an interrupt: a run takes as many whole clusters as fit, and never fewer
// than one.
constexpr std::uint32_t kRunBytes = 1u << 20;
// How deep a tree is copied; deeper directories are reported and skipped.
constexpr std::size_t kMaxDepth = 64;

// Copies every entry of a directory of the image that matches `pattern` into
// `dest`: files with their size, bytes, date and time, and sub-directories
// with their whole tree. `image_path` names the image in messages; `record`
// gathers what happened. Returns false when some file or directory could
// not be written.
bool extract_files(const ImageState& image, Console& console, std::string_view pattern,
                   Cluster dir_cluster, HostDir& dest, CopyRecord& record,
                   const std::string& image_path);
// The same with a record of its own, for one copy alone.
bool extract_files(const ImageState& image, Console& console, std::string_view pattern,
                   Cluster dir_cluster, HostDir& dest);

}  // namespace brv
