#pragma once
#include <memory>

#include "disk/disk.h"
#include "host/image_file.h"

namespace brv {

// A plain sector dump: sector 0 at the file's first byte.
std::shared_ptr<const Disk> open_raw(std::shared_ptr<const ImageFile> file);

}  // namespace brv
