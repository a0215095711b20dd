#pragma once
#include <memory>
#include <vector>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// Whether the file is a THD (T98 hard disk) image, by its content.
bool is_thd(const ImageFile& file);

// The disk of the image; none when it cannot be read.
std::vector<DiskInImage> open_thd(std::shared_ptr<const ImageFile> file);

}  // namespace brv
