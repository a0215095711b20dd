#include "disk/detect.h"

#include "disk/d88.h"
#include "disk/dcu.h"
#include "disk/dim.h"
#include "disk/fdd.h"
#include "disk/fdi.h"
#include "disk/nfd.h"
#include "disk/raw.h"

namespace brv {

Container detect(const ImageFile& file, const std::string& path, const DiskOptions& options) {
  if (path_is_dcu(path, options.force_dcu)) return Container::dcu;
  if (is_nfd(file)) return Container::nfd;
  if (is_fdd(file)) return Container::fdd;
  if (is_dim(file)) return Container::dim;
  if (is_d88(file)) return Container::d88;
  if (is_fdi(file)) return Container::fdi;
  if (is_dcu(file)) return Container::dcu;
  return Container::raw;
}

std::vector<DiskInImage> open_disks(std::shared_ptr<const ImageFile> file, Container container) {
  switch (container) {
    case Container::nfd:
      return open_nfd(std::move(file));
    case Container::fdd:
      return open_fdd(std::move(file));
    case Container::dim:
      return open_dim(std::move(file));
    case Container::d88:
      return open_d88(std::move(file));
    case Container::fdi:
      return open_fdi(std::move(file));
    case Container::dcu:
      return {open_dcu(std::move(file))};
    case Container::raw:
      break;
  }
  DiskInImage raw(open_raw(std::move(file)));
  raw.kind = DiskKind::dump;
  return {raw};
}

}  // namespace brv
