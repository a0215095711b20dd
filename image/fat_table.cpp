#include "image/fat_table.h"

#include <algorithm>

#include "disk/bytes.h"

namespace brv {
namespace {

// The width every FAT driver agrees on, by the data area's cluster count:
// fewer than 4085 is FAT12, fewer than 65525 FAT16, else FAT32.
constexpr std::uint32_t kFat16Clusters = 4085;
constexpr std::uint32_t kFat32Clusters = 65525;
// A FAT read as needed comes in pieces of this size, this many kept: 1 MiB
// however large the FAT. A FAT32 entry is 4 bytes at a multiple of 4, so
// none straddles two pieces.
constexpr std::uint64_t kPieceBytes = 64 * 1024;
constexpr std::size_t kPiecesKept = 16;

// The bad-cluster marker of each width; the end markers lie above it, so
// nothing from it up names a data cluster.
constexpr Cluster bad_marker(FatWidth width) {
  switch (width) {
    case FatWidth::fat12: return 0xFF7;
    case FatWidth::fat16: return 0xFFF7;
    case FatWidth::fat32: break;
  }
  return 0x0FFFFFF7;
}

// Entry c of FAT12 is 12 bits at byte floor(3c / 2): the low 12 bits of that
// word for an even c, the high 12 bits for an odd c.
Cluster fat12_entry(const std::vector<std::uint8_t>& fat, Cluster cluster) {
  const std::uint16_t word = read_le16(fat, 3u * std::size_t{cluster} / 2u);
  return static_cast<Cluster>((cluster & 1u) ? word >> 4 : word & 0x0FFFu);
}

Cluster fat16_entry(const std::vector<std::uint8_t>& fat, Cluster cluster) {
  return read_le16(fat, 2u * std::size_t{cluster});
}

// A FAT32 entry is 28 bits: the top 4 bits of its word are reserved and
// carry no part of the cluster number.
Cluster fat32_entry(const std::vector<std::uint8_t>& fat, Cluster cluster) {
  return read_le32(fat, 4u * std::size_t{cluster}) & 0x0FFFFFFFu;
}

// How many entries, from entry 0, `size` bytes hold whole, up to the
// numbers the width can write.
std::uint64_t entries_held(FatWidth width, std::size_t size) {
  switch (width) {
    case FatWidth::fat12:
      // Entry c needs bytes floor(3c / 2) and the one after it.
      return size < 2 ? 0 : std::min<std::uint64_t>((2u * std::uint64_t{size - 2} + 1u) / 3u + 1u, 0x1000u);
    case FatWidth::fat16: return std::min<std::uint64_t>(size / 2, 0x10000u);
    case FatWidth::fat32: break;
  }
  return std::min<std::uint64_t>(size / 4, 0x10000000u);
}

}  // namespace

FatWidth fat_width_for(std::uint32_t cluster_count) {
  if (cluster_count < kFat16Clusters) return FatWidth::fat12;
  if (cluster_count < kFat32Clusters) return FatWidth::fat16;
  return FatWidth::fat32;
}

std::uint64_t fat_bytes_for(FatWidth width, Cluster last) {
  const std::uint64_t entries = std::uint64_t{last} + 1u;
  switch (width) {
    case FatWidth::fat12: return (entries * 3u + 1u) / 2u;
    case FatWidth::fat16: return entries * 2u;
    case FatWidth::fat32: break;
  }
  return entries * 4u;
}

FatTable::FatTable(FatWidth width, std::vector<std::uint8_t> bytes, Cluster last_cluster)
    : width_(width), bytes_(std::move(bytes)), entries_(entries_held(width, bytes_.size())) {
  bound_data(last_cluster);
}

FatTable::FatTable(Volume volume, std::uint64_t offset, std::uint64_t size, Cluster last_cluster)
    : width_(FatWidth::fat32),
      entries_(std::min<std::uint64_t>(size / 4, 0x10000000u)),
      in_pieces_(true),
      volume_(std::move(volume)),
      offset_(offset),
      size_(size) {
  bound_data(last_cluster);
}

void FatTable::bound_data(Cluster last_cluster) {
  const std::uint64_t highest = std::min({std::uint64_t{last_cluster}, entries_ - std::min<std::uint64_t>(entries_, 1u),
                                          std::uint64_t{bad_marker(width_) - 1u}});
  highest_data_ = highest < 2 ? 1 : static_cast<Cluster>(highest);
}

std::optional<Cluster> FatTable::entry(Cluster cluster) const {
  if (cluster >= entries_) return std::nullopt;
  if (in_pieces_) return piece_entry(cluster);
  switch (width_) {
    case FatWidth::fat12: return fat12_entry(bytes_, cluster);
    case FatWidth::fat16: return fat16_entry(bytes_, cluster);
    case FatWidth::fat32: break;
  }
  return fat32_entry(bytes_, cluster);
}

Cluster FatTable::piece_entry(Cluster cluster) const {
  const std::uint64_t at = 4u * std::uint64_t{cluster};
  const std::uint64_t index = at / kPieceBytes;
  const auto within = static_cast<std::size_t>(at % kPieceBytes);
  if (last_piece_ >= pieces_.size() || pieces_[last_piece_].index != index) {
    auto found = std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.index == index; });
    if (found == pieces_.end()) {
      if (pieces_.size() < kPiecesKept) {
        found = pieces_.insert(pieces_.end(), Piece{index, {}, 0});
      } else {
        found = std::min_element(pieces_.begin(), pieces_.end(),
                                 [](const Piece& a, const Piece& b) { return a.used < b.used; });
        found->index = index;
      }
      const std::uint64_t from = index * kPieceBytes;
      found->bytes.resize(static_cast<std::size_t>(std::min(kPieceBytes, size_ - from)));
      volume_.read(offset_ + from, found->bytes);
    }
    last_piece_ = static_cast<std::size_t>(found - pieces_.begin());
  }
  Piece& piece = pieces_[last_piece_];
  piece.used = ++uses_;
  return read_le32(piece.bytes, within) & 0x0FFFFFFFu;
}

}  // namespace brv
