#include "disk/detect.h"

#include "disk/dcu.h"
#include "disk/raw.h"

namespace brv {

Container detect(const ImageFile&, const std::string& path, const DiskOptions& options) {
  if (path_is_dcu(path, options.force_dcu)) return Container::dcu;
  return Container::raw;
}

std::shared_ptr<const Disk> open_disk(std::shared_ptr<const ImageFile> file, Container container) {
  switch (container) {
    case Container::dcu:
      return open_dcu(std::move(file));
    case Container::raw:
      break;
  }
  return open_raw(std::move(file));
}

}  // namespace brv
