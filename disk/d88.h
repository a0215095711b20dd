#pragma once
#include <memory>
#include <vector>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// Whether the file is a D88 image, by its content.
bool is_d88(const ImageFile& file);

// The disks of a D88 image; none when it cannot be read.
std::vector<DiskInImage> open_d88(std::shared_ptr<const ImageFile> file);

}  // namespace brv
