#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/result.h"
#include "disk/container_format.h"
#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

// A container that claims a file, and its claim.
struct Recognised {
  const ContainerFormat* format = nullptr;
  Candidate candidate;
};

// Every container of the table that claims the file, the strongest first
// and equals in table order; the plain dump, which claims every file, last.
std::vector<Recognised> candidates(const ImageFile& file, std::string_view path, const DiskOptions& options);

// The container whose claim on the file is the strongest: the one opened
// first.
const ContainerFormat* detect(const ImageFile& file, std::string_view path, const DiskOptions& options);

// What an image file was read as: its container, the disks inside, and the
// notes met on the way (candidates refused, bounds that stopped a walk).
struct OpenedContainer {
  const ContainerFormat* format = nullptr;
  std::vector<DiskInImage> disks;
  std::vector<Message> notes;
};

// Opens the file as its strongest candidate; when that one refuses, as the
// next, and so on to the plain dump, each refusal a note naming the
// container. Every disk has its container's kind. An error only when no
// candidate reads it.
Result<OpenedContainer> open_container(std::shared_ptr<const ImageFile> file, const std::string& path,
                                       const DiskOptions& options);

}  // namespace brv
