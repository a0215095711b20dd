#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/result.h"
#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

enum class Container { nfd, nhd, fdd, virtual98_hdd, slh, dim, vhd, d88, fdi, hdi, dcu, thd, raw };

struct DiskOptions {
  bool force_dcu = false;  // take every image as a DCU image
};

// The container an image file is in. A DCU image is known by its name or by
// force, as ever; then by content, the strongest signs first: NFD, NHD,
// FDD, Virtual98 HDD, SLH and DIM by their signatures, a VHD by its footer,
// D88 by its track table, FDI and HDI by a header that adds up, DCU by a
// header that adds up, THD by a header of zeros after its cylinder count
// and a size that fits; anything else is a plain dump.
Container detect(const ImageFile& file, const std::string& path, const DiskOptions& options);

// The disks inside the image file, as its container lays them out; none
// when the container cannot be read after all.
std::vector<DiskInImage> open_disks(std::shared_ptr<const ImageFile> file, Container container);

// A kind of container as the detection knows it.
struct ContainerFormat {
  std::string_view name;  // "D88", "DCU", "raw" ...
};

// What an image file was read as: its container, the disks inside, and the
// notes met on the way (candidates refused, bounds that stopped a walk).
struct OpenedContainer {
  const ContainerFormat* format = nullptr;
  std::vector<DiskInImage> disks;
  std::vector<Message> notes;
};

// Detects the container and opens its disks; an error when none can be read.
Result<OpenedContainer> open_container(std::shared_ptr<const ImageFile> file, const std::string& path,
                                       const DiskOptions& options);

}  // namespace brv
