#pragma once
#include <memory>
#include <vector>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// Whether the file is a DIM image, by its content.
bool is_dim(const ImageFile& file);

// The disks of a DIM image; none when it cannot be read.
std::vector<DiskInImage> open_dim(std::shared_ptr<const ImageFile> file);

}  // namespace brv
