#pragma once
#include <memory>
#include <string>

#include "disk/disk.h"
#include "host/image_file.h"

namespace brv {

enum class Container { raw, dcu };

struct DiskOptions {
  bool force_dcu = false;  // take every image as a DCU image
};

// The container an image file is in. A DCU image is known by its name or
// by force; anything else is a plain dump.
Container detect(const ImageFile& file, const std::string& path, const DiskOptions& options);

// The disk inside the image file, as its container lays it out.
std::shared_ptr<const Disk> open_disk(std::shared_ptr<const ImageFile> file, Container container);

}  // namespace brv
