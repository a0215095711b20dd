#pragma once
#include <sys/types.h>

#include <memory>
#include <utility>
#include <vector>

#include "host/image_file.h"

namespace brv {

// The image files of a run, by device and inode, so that no copy writes
// over one of them under any of its names. An image opened is held weakly:
// once its last user lets it go, it is forgotten. An image the run names
// (an argument, the prompt's `open`) is held from the start to the end of
// the run, read yet or not.
class OpenImages {
 public:
  void add(dev_t device, ino_t inode, const std::shared_ptr<const ImageFile>& file);
  void hold(dev_t device, ino_t inode);
  bool contains(dev_t device, ino_t inode) const;

 private:
  struct Entry {
    dev_t device;
    ino_t inode;
    std::weak_ptr<const ImageFile> file;
  };
  mutable std::vector<Entry> entries_;
  std::vector<std::pair<dev_t, ino_t>> held_;
};

}  // namespace brv
