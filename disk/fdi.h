#pragma once
#include <memory>
#include <vector>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// Whether the file is a FDI image, by its content.
bool is_fdi(const ImageFile& file);

// The disks of a FDI image; none when it cannot be read.
std::vector<DiskInImage> open_fdi(std::shared_ptr<const ImageFile> file);

}  // namespace brv
