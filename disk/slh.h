#pragma once
#include <memory>
#include <vector>

#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// Whether the file is an SLH (SL9821 hard disk) image, by its content.
bool is_slh(const ImageFile& file);

// The disk of the image; none when it cannot be read.
std::vector<DiskInImage> open_slh(std::shared_ptr<const ImageFile> file);

}  // namespace brv
