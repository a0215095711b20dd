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
// The same with a record of its own, for one copy alone.
bool extract_files(const FileSystem& fs, Console& console, std::string_view pattern, DirectoryId dir, HostDir& dest);

}  // namespace brv
