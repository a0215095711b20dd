#include "disk/detect.h"

#include "disk/d88.h"
#include "disk/dcu.h"
#include "disk/dim.h"
#include "disk/fdd.h"
#include "disk/fdi.h"
#include "disk/hdi.h"
#include "disk/nfd.h"
#include "disk/nhd.h"
#include "disk/raw.h"
#include "disk/slh.h"
#include "disk/thd.h"
#include "disk/vhd.h"
#include "disk/virtual98_hdd.h"

namespace brv {

Container detect(const ImageFile& file, const std::string& path, const DiskOptions& options) {
  if (path_is_dcu(path, options.force_dcu)) return Container::dcu;
  if (is_nfd(file)) return Container::nfd;
  if (is_nhd(file)) return Container::nhd;
  if (is_fdd(file)) return Container::fdd;
  if (is_virtual98_hdd(file)) return Container::virtual98_hdd;
  if (is_slh(file)) return Container::slh;
  if (is_dim(file)) return Container::dim;
  if (is_vhd(file)) return Container::vhd;
  if (is_d88(file)) return Container::d88;
  if (is_fdi(file)) return Container::fdi;
  if (is_hdi(file)) return Container::hdi;
  if (is_dcu(file)) return Container::dcu;
  if (is_thd(file)) return Container::thd;
  return Container::raw;
}

std::vector<DiskInImage> open_disks(std::shared_ptr<const ImageFile> file, Container container) {
  switch (container) {
    case Container::nfd:
      return open_nfd(std::move(file));
    case Container::nhd:
      return open_nhd(std::move(file));
    case Container::fdd:
      return open_fdd(std::move(file));
    case Container::virtual98_hdd:
      return open_virtual98_hdd(std::move(file));
    case Container::slh:
      return open_slh(std::move(file));
    case Container::dim:
      return open_dim(std::move(file));
    case Container::vhd:
      return open_vhd(std::move(file));
    case Container::d88:
      return open_d88(std::move(file));
    case Container::fdi:
      return open_fdi(std::move(file));
    case Container::hdi:
      return open_hdi(std::move(file));
    case Container::dcu:
      return {open_dcu(std::move(file))};
    case Container::thd:
      return open_thd(std::move(file));
    case Container::raw:
      break;
  }
  DiskInImage raw(open_raw(std::move(file)));
  raw.kind = DiskKind::dump;
  return {raw};
}

Result<OpenedContainer> open_container(std::shared_ptr<const ImageFile> file, const std::string& path,
                                       const DiskOptions& options) {
  static constexpr ContainerFormat kFormats[] = {{"NFD"}, {"NHD"}, {"FDD"}, {"Virtual98 HDD"}, {"SLH"},
                                                 {"DIM"}, {"VHD"}, {"D88"}, {"FDI"},          {"HDI"},
                                                 {"DCU"}, {"THD"}, {"raw"}};
  const Container container = detect(*file, path, options);
  OpenedContainer opened;
  opened.format = &kFormats[static_cast<std::size_t>(container)];
  opened.disks = open_disks(std::move(file), container);
  if (opened.disks.empty()) return Message{};
  return opened;
}

}  // namespace brv
