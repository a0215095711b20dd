#pragma once
#include <memory>
#include <string>

#include "disk/disk.h"
#include "host/image_file.h"

namespace brv {

// The bytes in front of sector 0 of a DCU image.
constexpr std::uint32_t kDcuHeaderSize = 162;

// A DCU (or DCP) image by its name: the path's last three characters, any
// case, or every image when forced.
bool path_is_dcu(const std::string& path, bool force_dcu);

// Whether the file is a DCU image by its content: a header that adds up.
bool is_dcu(const ImageFile& file);

// The sector dump behind the DCU header.
std::shared_ptr<const Disk> open_dcu(std::shared_ptr<const ImageFile> file);

}  // namespace brv
