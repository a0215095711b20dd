#pragma once
#include <memory>
#include <vector>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// Whether the file is a VHD (Virtual PC) image, by its footer: a fixed one,
// or a dynamic or differencing one, which brv does not read.
bool is_vhd(const ImageFile& file);

// The disk of a fixed VHD image; none when it cannot be read, and none for a
// dynamic or differencing one.
std::vector<DiskInImage> open_vhd(std::shared_ptr<const ImageFile> file);

}  // namespace brv
