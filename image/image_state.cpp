#include "image/image_state.h"

#include <algorithm>
#include <bitset>

namespace brv {
namespace {

constexpr std::size_t kCachedChains = 32;
constexpr std::uint32_t kFatBytesUsed = 6144;

// The part of `length` bytes from `offset` that the image holds.
Block read_held(const Volume& volume, std::uint64_t offset, std::uint32_t length) {
  Block block;
  block.size = length;
  block.bytes.resize(static_cast<std::size_t>(volume.held(offset, length)));
  block.bytes.resize(volume.read(offset, block.bytes));
  return block;
}

}  // namespace

ImageState::ImageState(Volume volume, const DiskGeometry& geometry)
    : is_open_(true), geometry_(geometry), volume_(std::move(volume)) {
  // Entries past 0xFF6 never name a data cluster, so a FAT larger than
  // their 6 KiB is read no further.
  std::vector<std::uint8_t> fat(std::min<std::uint32_t>(geometry_.fat_bytes(), kFatBytesUsed));
  volume_.read(geometry_.fat_offset(), fat);
  // The data area ends with the volume's sectors as the boot sector counts
  // them; clusters past it belong to no file. Without a count that leaves a
  // data area, it ends with the image, its last cluster counted even where
  // the image ends inside it.
  std::uint32_t last = geometry_.last_cluster_before(std::uint64_t{geometry_.total_sectors} *
                                                     geometry_.bytes_per_sector);
  if (last < 2) last = geometry_.last_cluster_before(volume_.size() + geometry_.cluster_size() - 1);
  fat_ = Fat12(std::move(fat), last);
}

void ImageState::close() { *this = ImageState(); }

ImageState::Chain ImageState::chain(Cluster start) const {
  for (auto it = chains_.begin(); it != chains_.end(); ++it) {
    if (it->start == start) {
      chains_.splice(chains_.begin(), chains_, it);
      return chains_.front().clusters;
    }
  }
  auto clusters = std::make_shared<std::vector<Cluster>>();
  if (geometry_.cluster_size() != 0 && fat_.is_data_cluster(start)) {
    std::bitset<4096> seen;
    Cluster c = start;
    while (true) {
      clusters->push_back(c);
      seen.set(c);
      const auto next = fat_.entry(c);
      if (!next || !fat_.is_data_cluster(*next) || seen.test(*next)) break;
      c = *next;
    }
  }
  chains_.push_front(CachedChain{start, clusters});
  if (chains_.size() > kCachedChains) chains_.pop_back();
  return chains_.front().clusters;
}

Block ImageState::cluster_block(Cluster cluster) const {
  return read_held(volume_, geometry_.cluster_offset(cluster), geometry_.cluster_size());
}

std::uint32_t ImageState::cluster_held(Cluster cluster) const {
  return static_cast<std::uint32_t>(volume_.held(geometry_.cluster_offset(cluster), geometry_.cluster_size()));
}

bool ImageState::cluster_has_read_error(Cluster cluster) const {
  return volume_.read_error_in(geometry_.cluster_offset(cluster), geometry_.cluster_size());
}

std::optional<Block> ImageState::read_block(Cluster cluster, std::uint32_t index) const {
  if (is_root_directory(cluster)) {
    if (index >= geometry_.root_sector_count()) return std::nullopt;
    const std::uint32_t size = geometry_.bytes_per_sector;
    return read_held(volume_, geometry_.root_offset() + std::uint64_t{index} * size, size);
  }
  const Chain clusters = chain(cluster);
  if (index >= clusters->size()) return std::nullopt;
  return cluster_block((*clusters)[index]);
}

}  // namespace brv
