/*
 * Tells whether a file is one the run must not overwrite, matching device and inode against the
 * files held for good and the images still in use.
 */
#include "host/open_images.h"

#include <algorithm>

namespace brv {

void OpenImages::add(dev_t device, ino_t inode, const std::shared_ptr<const ImageFile>& file) {
  std::erase_if(entries_, [](const Entry& e) { return e.file.expired(); });
  entries_.push_back({device, inode, file});
}

void OpenImages::hold(dev_t device, ino_t inode) {
  if (std::find(held_.begin(), held_.end(), std::pair{device, inode}) == held_.end()) held_.emplace_back(device, inode);
}

bool OpenImages::contains(dev_t device, ino_t inode) const {
  if (std::find(held_.begin(), held_.end(), std::pair{device, inode}) != held_.end()) return true;
  // Expired entries go first, since a freed inode number may be given to a new file.
  std::erase_if(entries_, [](const Entry& e) { return e.file.expired(); });
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.device == device && e.inode == inode; });
}

}  // namespace brv
