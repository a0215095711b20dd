#include "disk/raw.h"

#include "disk/containers.h"
#include "disk/linear_disk.h"

namespace brv {
namespace {

// A dump says nothing of its sector size. 1024 is the PC-98 2HD disk's; the
// FAT reader addresses bytes, so a boot sector of any sector size reads the
// same through it.
constexpr std::uint32_t kDumpSectorSize = 1024;

std::optional<Candidate> identify(const ContainerProbe&) {
  return Candidate{Confidence::anything, [](std::shared_ptr<const ImageFile> file) -> Result<ContainerContents> {
                     ContainerDisk dump;
                     dump.disk = open_raw(std::move(file));
                     return one_disk(std::move(dump));
                   }};
}

}  // namespace

std::shared_ptr<const Disk> open_raw(std::shared_ptr<const ImageFile> file) {
  return std::make_shared<LinearDisk>(std::move(file), 0, kDumpSectorSize);
}

const ContainerFormat kRawFormat{"raw", DiskKind::dump, identify};

}  // namespace brv
