#include "image/image_state.h"

#include <algorithm>
#include <bitset>

namespace brv {
namespace {

constexpr std::size_t kCachedChains = 32;
constexpr std::uint32_t kFatBytesUsed = 6144;

}  // namespace

void ImageState::attach(SectorSource disk, const DiskGeometry& g, bool dcu) {
  disk_ = std::move(disk);
  geometry = g;
  is_dcu = dcu;
  // Entries past 0xFF6 never name a data cluster, so a FAT larger than
  // their 6 KiB is read no further.
  std::vector<std::uint8_t> fat(std::min<std::uint32_t>(g.fat_bytes(), kFatBytesUsed));
  disk_.read(g.fat_offset(), fat);
  fat_ = Fat12(std::move(fat));
  chains_.clear();
  current_dir_cluster = kRootCluster;
  is_open = true;
}

void ImageState::close() {
  is_open = false;
  disk_ = SectorSource();
  fat_ = Fat12();
  chains_.clear();
  current_dir_cluster = kRootCluster;
}

ImageState::Chain ImageState::chain(std::uint16_t start) const {
  for (auto it = chains_.begin(); it != chains_.end(); ++it) {
    if (it->start == start) {
      chains_.splice(chains_.begin(), chains_, it);
      return chains_.front().clusters;
    }
  }
  auto clusters = std::make_shared<std::vector<std::uint16_t>>();
  if (geometry.cluster_size() != 0 && fat_.is_data_cluster(start)) {
    std::bitset<4096> seen;
    std::uint16_t c = start;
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

Block ImageState::cluster_block(std::uint16_t cluster) const {
  const std::uint32_t size = geometry.cluster_size();
  return {disk_.view(geometry.cluster_offset(cluster), size), size};
}

std::optional<Block> ImageState::read_block(std::uint16_t cluster, std::uint32_t index) const {
  if (is_root_directory(cluster)) {
    if (index >= geometry.root_sector_count()) return std::nullopt;
    const std::uint32_t size = geometry.bytes_per_sector;
    return Block{disk_.view(geometry.root_offset() + std::uint64_t{index} * size, size), size};
  }
  const Chain clusters = chain(cluster);
  if (index >= clusters->size()) return std::nullopt;
  return cluster_block((*clusters)[index]);
}

}  // namespace brv
