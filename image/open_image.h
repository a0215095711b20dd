#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "console/console.h"
#include "image/image_state.h"
#include "image/sector_source.h"

namespace brv {

class ImageOpener {
 public:
  virtual ~ImageOpener() = default;
  // nullptr when the path names no readable regular file.
  virtual std::shared_ptr<const ImageFile> open(const std::string& path) = 0;
};

struct ImageOptions {
  bool force_2hd = false;
  bool force_dcu = false;
};

// The bytes in front of sector 0 of a DCU image.
constexpr std::uint32_t kDcuHeaderSize = 162;

bool path_is_dcu(const std::string& path, bool force_dcu);

// Opens `path` as the image, prints what the user sees of it (the DCU note,
// "error", the geometry report or "can't open"), and tells whether the image
// is now open.
bool open_image(ImageState& image, const std::string& path, const ImageOptions& options,
                ImageOpener& opener, Console& console);

}  // namespace brv
