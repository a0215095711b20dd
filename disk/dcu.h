#pragma once
#include <memory>
#include <string>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// The bytes in front of sector 0 of a DCU image.
constexpr std::uint32_t kDcuHeaderSize = 162;

// A DCU (or DCP) image by its name: the path's last three characters, any
// case, or every image when forced.
bool path_is_dcu(const std::string& path, bool force_dcu);

// Whether the file is a DCU image by its content: a known media byte, a
// track map of 0s and 1s, and a size of the header and either every track
// of the medium or the tracks the map names (at least one).
bool is_dcu(const ImageFile& file);

// The disk behind the DCU header. A file of every track is read in order
// whatever its map says; one of the mapped tracks only gets each track at
// its own place and the others missing. A header that adds up to neither
// (a file known only by its name) leaves a dump of 1024-byte sectors behind
// 162 bytes, without a description.
DiskInImage open_dcu(std::shared_ptr<const ImageFile> file);

}  // namespace brv
