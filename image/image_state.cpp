#include "image/image_state.h"

#include <algorithm>

namespace brv {
namespace {

constexpr std::size_t kCachedChains = 32;
// FAT lets a directory hold at most 65536 entries of 32 bytes; a chain that
// runs on past them is read no further as a directory.
constexpr std::uint64_t kDirectoryBytes = 65536 * 32;
// The FAT is read in pieces, so that one the boot sector makes huge costs
// no more memory than the image file holds of it.
constexpr std::uint64_t kFatPiece = 64 * 1024;

// The part of `length` bytes from `offset` that the image holds.
Block read_held(const Volume& volume, std::uint64_t offset, std::uint32_t length) {
  Block block;
  block.size = length;
  block.bytes.resize(static_cast<std::size_t>(volume.held(offset, length)));
  block.bytes.resize(volume.read(offset, block.bytes));
  block.read_error = volume.read_error_in(offset, length);
  return block;
}

// The bytes FAT entry `cluster` takes, from its first: FAT12 packs two
// entries into three bytes, so an entry may straddle two sectors.
std::pair<std::uint64_t, std::uint64_t> entry_bytes(FatWidth width, Cluster cluster) {
  switch (width) {
    case FatWidth::fat12: return {3u * std::uint64_t{cluster} / 2u, 2};
    case FatWidth::fat16: return {2u * std::uint64_t{cluster}, 2};
    case FatWidth::fat32: break;
  }
  return {4u * std::uint64_t{cluster}, 4};
}

// FATs up to this size are read whole when the volume opens, as every
// floppy's and most hard disks' are; a larger one is read as needed, so that
// a huge sparse FAT32 costs what its walks touch.
constexpr std::uint64_t kWholeFatBytes = 4 * 1024 * 1024;

// How much of the first FAT copy is read: as far as the data area needs it,
// it reaches and the image holds it, by pieces: the first piece always,
// later ones while the image holds something of them. What the image lacks
// inside a piece reads as 0, a free entry.
std::uint64_t fat_extent(const Volume& volume, std::uint64_t offset, std::uint64_t wanted) {
  std::uint64_t size = 0;
  for (std::uint64_t at = 0; at < wanted; at += kFatPiece) {
    const std::uint64_t piece = std::min(kFatPiece, wanted - at);
    if (at > 0 && volume.held(offset + at, piece) == 0) break;
    size = at + piece;
  }
  return size;
}

}  // namespace

ImageState::ImageState(Volume volume, const DiskGeometry& geometry) : geometry_(geometry), volume_(std::move(volume)) {
  // The data area ends with the volume's sectors as the boot sector counts
  // them; clusters past it belong to no file. Without a count that leaves a
  // data area, it ends with the image, its last cluster counted even where
  // the image ends inside it.
  Cluster last = geometry_.last_cluster_before(std::uint64_t{geometry_.total_sectors} * geometry_.bytes_per_sector);
  if (last < 2) last = geometry_.last_cluster_before(volume_.size() + geometry_.cluster_size() - 1);
  const FatWidth width = fat_width_for(last - 1);
  const std::uint64_t wanted = std::min(geometry_.fat_bytes(), fat_bytes_for(width, last));
  const std::uint64_t size = fat_extent(volume_, geometry_.fat_offset(), wanted);
  note_fat_sectors(size);
  if (width == FatWidth::fat32 && size > kWholeFatBytes) {
    fat_ = FatTable(volume_, geometry_.fat_offset(), size, last);
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  volume_.read(geometry_.fat_offset(), bytes);
  fat_ = FatTable(width, std::move(bytes), last);
}

void ImageState::note_fat_sectors(std::uint64_t size) {
  const std::uint64_t at = geometry_.fat_offset();
  const std::uint32_t sector = geometry_.bytes_per_sector;
  if (sector == 0 || size == 0) return;
  if (volume_.held(at, size) == size && !volume_.read_error_in(at, size)) return;
  fat_sectors_.resize(static_cast<std::size_t>((size + sector - 1) / sector), FatSector::sound);
  for (std::size_t i = 0; i < fat_sectors_.size(); ++i) {
    const std::uint64_t from = i * std::uint64_t{sector};
    const std::uint64_t length = std::min<std::uint64_t>(sector, size - from);
    if (volume_.held(at + from, length) < length) {
      fat_sectors_[i] = FatSector::missing;
    } else if (volume_.read_error_in(at + from, length)) {
      fat_sectors_[i] = FatSector::read_error;
    }
  }
}

FileDamage ImageState::entry_damage(Cluster cluster) const {
  if (fat_sectors_.empty()) return FileDamage::none;
  const auto [first, count] = entry_bytes(fat_.width(), cluster);
  const std::uint32_t sector = geometry_.bytes_per_sector;
  FileDamage damage = FileDamage::none;
  for (std::uint64_t i = first / sector; i <= (first + count - 1) / sector && i < fat_sectors_.size(); ++i) {
    if (fat_sectors_[static_cast<std::size_t>(i)] == FatSector::missing) return FileDamage::not_in_image;
    if (fat_sectors_[static_cast<std::size_t>(i)] == FatSector::read_error) damage = FileDamage::read_error;
  }
  return damage;
}

Cluster ImageState::first_cluster(const DirEntry& entry) const {
  if (fat_.width() != FatWidth::fat32) return entry.cluster_low;
  return (Cluster{entry.cluster_high} << 16) | entry.cluster_low;
}

ImageState::Chain ImageState::chain(Cluster start, std::uint64_t limit) const {
  for (auto it = chains_.begin(); it != chains_.end(); ++it) {
    if (it->start != start) continue;
    if (it->whole || it->clusters->size() >= limit) {
      chains_.splice(chains_.begin(), chains_, it);
      return chains_.front().clusters;
    }
    cached_clusters_ -= it->clusters->size();
    chains_.erase(it);
    break;
  }
  auto clusters = std::make_shared<std::vector<Cluster>>();
  bool whole = true;
  if (geometry_.cluster_size() != 0 && fat_.is_data_cluster(start) && limit > 0) {
    if (!passed_) passed_.emplace(std::uint64_t{fat_.highest_data_cluster()} + 1);
    Cluster c = start;
    while (true) {
      clusters->push_back(c);
      passed_->insert(c);
      const auto next = fat_.entry(c);
      if (!next || !fat_.is_data_cluster(*next) || passed_->contains(*next)) break;
      if (clusters->size() >= limit) {
        whole = false;
        break;
      }
      c = *next;
    }
    for (const Cluster passed : *clusters) passed_->erase(passed);
  }
  chains_.push_front(CachedChain{start, clusters, whole});
  cached_clusters_ += clusters->size();
  // The cache keeps at most two chains' worth of the whole data area: a
  // directory's and a file's inside it, however long.
  const std::uint64_t bound = 2 * (std::uint64_t{fat_.highest_data_cluster()} + 1);
  while (chains_.size() > 1 && (chains_.size() > kCachedChains || cached_clusters_ > bound)) {
    cached_clusters_ -= chains_.back().clusters->size();
    chains_.pop_back();
  }
  return chains_.front().clusters;
}

ImageState::Chain ImageState::file_chain(const DirEntry& entry) const {
  return file_chain(first_cluster(entry), entry.size);
}

ImageState::Chain ImageState::file_chain(Cluster start, std::uint64_t size) const {
  const std::uint32_t cluster = geometry_.cluster_size();
  const std::uint64_t needed = cluster == 0 ? 0 : (size + cluster - 1) / cluster;
  return chain(start, needed);
}

std::uint64_t ImageState::directory_cluster_limit() const {
  const std::uint32_t size = geometry_.cluster_size();
  return size == 0 ? 0 : (kDirectoryBytes + size - 1) / size;
}

ImageState::Chain ImageState::directory_clusters(Cluster dir) const {
  if (!is_root_directory(dir)) return chain(dir, directory_cluster_limit());
  if (root_is_chain()) return chain(geometry_.root_cluster, directory_cluster_limit());
  return std::make_shared<const std::vector<Cluster>>();
}

bool ImageState::directory_lost(Cluster dir) const {
  if (is_root_directory(dir) && !root_is_chain()) return false;
  return directory_clusters(dir)->empty();
}

bool ImageState::directory_runs_on(Cluster dir) const {
  if (is_root_directory(dir) && !root_is_chain()) return false;
  const Chain clusters = directory_clusters(dir);
  const std::uint64_t limit = directory_cluster_limit();
  // A chain walked further before comes back longer than the limit.
  if (clusters->size() != limit) return clusters->size() > limit;
  const auto next = fat_.entry(clusters->back());
  return next && fat_.is_data_cluster(*next) && std::find(clusters->begin(), clusters->end(), *next) == clusters->end();
}

Block ImageState::cluster_block(Cluster cluster) const {
  return read_held(volume_, geometry_.cluster_offset(cluster), geometry_.cluster_size());
}

Block ImageState::clusters_block(Cluster first, std::uint32_t count) const {
  return read_held(volume_, geometry_.cluster_offset(first), geometry_.cluster_size() * count);
}

std::uint32_t ImageState::cluster_held(Cluster cluster) const {
  return static_cast<std::uint32_t>(volume_.held(geometry_.cluster_offset(cluster), geometry_.cluster_size()));
}

bool ImageState::cluster_has_read_error(Cluster cluster) const {
  return volume_.read_error_in(geometry_.cluster_offset(cluster), geometry_.cluster_size());
}

std::optional<Block> ImageState::read_block(Cluster cluster, std::uint32_t index) const {
  if (is_root_directory(cluster) && !root_is_chain()) {
    if (index >= geometry_.root_sector_count()) return std::nullopt;
    const std::uint32_t size = geometry_.bytes_per_sector;
    return read_held(volume_, geometry_.root_offset() + std::uint64_t{index} * size, size);
  }
  const Chain clusters = directory_clusters(cluster);
  if (index >= clusters->size() || index >= directory_cluster_limit()) return std::nullopt;
  const Cluster at = (*clusters)[index];
  Block block = cluster_block(at);
  const FileDamage chained = entry_damage(at);
  if (chained == FileDamage::read_error) block.read_error = true;
  if (chained == FileDamage::not_in_image) block.chain_not_in_image = true;
  return block;
}

}  // namespace brv
