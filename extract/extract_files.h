#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "extract/copy_record.h"
#include "host/host_tree.h"
#include "image/file_system.h"

namespace brv {

// How deep a tree is copied; deeper directories are reported and skipped.
constexpr std::size_t kMaxDepth = 64;

// Copies every entry of a directory of the image that matches `pattern` into
// `dest`: files with their size, bytes, date and time, and sub-directories
// with their whole tree. `image_path` names the image in messages; `record`
// gathers what happened. Returns false when some file or directory could
// not be written.
bool extract_files(const FileSystem& fs, Console& console, std::string_view pattern, DirectoryId dir, HostDir& dest,
                   CopyRecord& record, const std::string& image_path);
// The same into the sub-directory `below` of `dest` (the "N" that each
// volume of an image of several gets), made or taken as the tree's own
// directories are: a link or anything else standing under the name is
// refused, never followed out of the destination.
bool extract_files_below(const FileSystem& fs, Console& console, std::string_view pattern, DirectoryId dir,
                         HostDir& dest, const std::string& below, CopyRecord& record, const std::string& image_path);
// The same with a record of its own, for one copy alone.
bool extract_files(const FileSystem& fs, Console& console, std::string_view pattern, DirectoryId dir, HostDir& dest);

}  // namespace brv
