#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "disk/container_format.h"
#include "disk/disk_in_image.h"
#include "disk/linear_disk.h"
#include "host/image_file.h"

namespace brv {

// What every hard-disk header is checked against, and the disk its container
// gives: one LinearDisk of the size the header states.

// A header claiming more than this is not believed.
constexpr std::uint64_t kLargestHardDisk = std::uint64_t{2} << 40;  // 2 TiB

// Whether `size` is a power of two from `smallest` to `largest`.
bool is_sector_size(std::uint64_t size, std::uint32_t smallest, std::uint32_t largest);

// The sectors of a geometry whose counts are all non-zero and sane and whose
// bytes are no more than kLargestHardDisk; nothing otherwise.
std::optional<std::uint64_t> geometry_sectors(std::uint64_t cylinders, std::uint64_t heads, std::uint64_t sectors,
                                              std::uint64_t sector_size);

// Where a hard disk stands in its image file and what its header says of it.
struct HardDiskPlace {
  std::string_view container;  // "HDI", named in the description
  DiskLayout layout;           // the header's geometry
  std::uint64_t data_offset = 0;
  std::uint64_t sectors = 0;  // the disk's size as the header states it
  PastTheFile past_the_file = PastTheFile::missing;
  std::optional<Message> note;  // what of the header did not add up, if anything
};

// The disk, its line and layout; a note also says which sectors are not in
// the file when it ends before the disk does and they count as missing.
ContainerDisk hard_disk_in_image(std::shared_ptr<const ImageFile> file, const HardDiskPlace& place);

// The claim of a hard-disk container whose header gave `place`: its open
// gives that disk, and never refuses.
Candidate hard_disk_candidate(Confidence confidence, HardDiskPlace place);

}  // namespace brv
