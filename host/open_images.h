#pragma once
#include <sys/types.h>

#include <memory>
#include <vector>

#include "host/image_file.h"

namespace brv {

// The image files a run has open, by device and inode, so that no copy
// writes over one of them under any of its names. An image is held weakly:
// once its last user lets it go, it is forgotten.
class OpenImages {
 public:
  void add(dev_t device, ino_t inode, const std::shared_ptr<const ImageFile>& file);
  bool contains(dev_t device, ino_t inode) const;

 private:
  struct Entry {
    dev_t device;
    ino_t inode;
    std::weak_ptr<const ImageFile> file;
  };
  mutable std::vector<Entry> entries_;
};

}  // namespace brv
