#pragma once
#include <memory>
#include <vector>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// Whether the file is a NFD image, by its content.
bool is_nfd(const ImageFile& file);

// The disks of a NFD image; none when it cannot be read.
std::vector<DiskInImage> open_nfd(std::shared_ptr<const ImageFile> file);

}  // namespace brv
