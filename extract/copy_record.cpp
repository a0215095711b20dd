/*
 * Numbers images and host directories, and remembers who last wrote each name in a directory. A
 * caller gets a directory number from destination or directory and passes it to claim.
 */
#include "extract/copy_record.h"

#include <algorithm>

namespace brv {

std::uint32_t CopyRecord::image_index(const std::string& path) {
  const auto it = std::find(images_.begin(), images_.end(), path);
  if (it != images_.end()) return static_cast<std::uint32_t>(it - images_.begin());
  images_.push_back(path);
  return static_cast<std::uint32_t>(images_.size() - 1);
}

std::uint32_t CopyRecord::destination(const std::string& prefix) {
  // Both directory maps draw on one counter, so a number never stands for two entries. Numbers
  // start at 1.
  const auto [it, made] = destinations_.try_emplace(prefix, directory_count_ + 1);
  if (made) ++directory_count_;
  return it->second;
}

std::uint32_t CopyRecord::directory(std::uint32_t parent, const std::string& name) {
  const auto [it, made] = directories_.try_emplace({parent, name}, directory_count_ + 1);
  if (made) ++directory_count_;
  return it->second;
}

CopyRecord::Claim CopyRecord::claim(std::uint32_t dir, const std::string& name, std::uint32_t walk,
                                    std::uint32_t image) {
  const auto [it, first] = names_.try_emplace({dir, name}, Writer{walk, image});
  Claim claim;
  if (first) return claim;
  if (it->second.walk == walk) {
    claim.same_walk = true;
    return claim;
  }
  // If image 0 wrote a name and image 1 now claims it, other_image is 0 and image 1 becomes the
  // writer. A later walk over the same image reports nothing.
  if (it->second.image != image) claim.other_image = it->second.image;
  it->second = Writer{walk, image};
  return claim;
}

}  // namespace brv
