/*
 * Serves a disk from a sorted list of stored sectors, each with its own place in the image file or
 * a fill byte. The constructor puts the list in the order the lookups rely on, and neither it nor
 * the fill buffers change afterwards. Reading goes through locate, which names one stretch at a
 * time as file bytes, zeros or memory, and read_bytes joins these until it meets a sector that is
 * not stored.
 */
#include "disk/mapped_disk.h"

#include <algorithm>

namespace brv {

MappedDisk::MappedDisk(std::shared_ptr<const ImageFile> file, std::uint32_t sector_size, std::uint64_t sector_count,
                       std::vector<SectorPlace> places)
    : file_(std::move(file)), sector_size_(sector_size), sector_count_(sector_size == 0 ? 0 : sector_count) {
  // Stability matters: places with the same LBA keep the order they were given in, so the loop
  // below keeps the first.
  std::stable_sort(places.begin(), places.end(),
                   [](const SectorPlace& a, const SectorPlace& b) { return a.lba < b.lba; });
  for (SectorPlace& p : places) {
    if (p.lba >= sector_count_ || (!places_.empty() && places_.back().lba == p.lba)) continue;
    p.length = std::min(p.length, sector_size_);
    // Each fill byte gets one shared sector buffer, which locate points into. Zero needs none,
    // having its own kind of stretch.
    if (p.filled && p.fill != 0 && !fills_.contains(p.fill))
      fills_.emplace(p.fill, std::vector<std::uint8_t>(sector_size_, p.fill));
    places_.push_back(p);
  }
  places_.shrink_to_fit();
}

const SectorPlace* MappedDisk::place_of(std::uint64_t lba) const {
  // A binary search, correct only while places_ is sorted with one place for each LBA.
  const auto it = std::lower_bound(places_.begin(), places_.end(), lba,
                                   [](const SectorPlace& p, std::uint64_t at) { return p.lba < at; });
  return it == places_.end() || it->lba != lba ? nullptr : &*it;
}

SectorRead MappedDisk::probe(std::uint64_t lba) const {
  const SectorPlace* p = place_of(lba);
  if (p == nullptr) return {};
  // A sector stored short still counts as held whole, since its missing end reads as zeros.
  return {p->state, sector_size_};
}

SectorRead MappedDisk::read(std::uint64_t lba, std::span<std::uint8_t> out) const {
  const SectorRead got = probe(lba);
  if (got.held == 0) {
    std::fill(out.begin(), out.begin() + sector_size_, std::uint8_t{0});
    return got;
  }
  read_bytes(lba * sector_size_, out.first(sector_size_));
  return got;
}

// One read of the file for each stretch; what the file no longer holds (it
// has shrunk since it was opened) reads as zeros.
std::uint64_t MappedDisk::read_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t held = 0;
  while (held < out.size()) {
    const Stretch s = locate(offset + held, out.size() - held);
    // The first sector not stored ends the read. With sectors 0 and 2 stored but not 1, reading
    // three 512-byte sectors returns 512, and sector 2's part of `out` is zeros too.
    if (s.kind == Stretch::Kind::none || s.length == 0) break;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(s.length, out.size() - held));
    const std::span<std::uint8_t> to = out.subspan(held, n);
    std::size_t got = 0;
    if (s.kind == Stretch::Kind::file) got = file_->read_at(s.file_offset, to);
    if (s.kind == Stretch::Kind::memory)
      got = static_cast<std::size_t>(std::copy_n(s.memory, n, to.begin()) - to.begin());
    std::fill(to.begin() + static_cast<std::ptrdiff_t>(got), to.end(), std::uint8_t{0});
    // The whole stretch counts even if the file gave less, so the loop moves on and the result
    // agrees with locate.
    held += n;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(held), out.end(), std::uint8_t{0});
  return held;
}

Stretch MappedDisk::locate(std::uint64_t offset, std::uint64_t length) const {
  if (sector_size_ == 0 || length == 0) return {};
  const std::uint64_t lba = offset / sector_size_;
  const SectorPlace* p = lba < sector_count_ ? place_of(lba) : nullptr;
  if (p == nullptr) return {};
  const std::uint64_t within = offset % sector_size_;
  const std::uint64_t to_sector_end = std::min<std::uint64_t>(sector_size_ - within, length);
  if (p->filled) {
    if (p->fill == 0) return {Stretch::Kind::zeros, to_sector_end};
    return {Stretch::Kind::memory, to_sector_end, nullptr, 0, fills_.at(p->fill).data() + within};
  }
  // Past the stored part of a short sector, the rest of that sector is zeros.
  if (within >= p->length) return {Stretch::Kind::zeros, to_sector_end};
  std::uint64_t run = std::min<std::uint64_t>(p->length - within, length);
  const SectorPlace* last = p;
  const SectorPlace* end = places_.data() + places_.size();
  // Only a whole sector can be followed by another, as a short one leaves a gap of zeros. With
  // 1024-byte sectors, LBA 4 whole at 10000 and LBA 5 at 11024 holding 300 bytes, 2048 bytes asked
  // from LBA 4 give a run of 1324.
  for (const SectorPlace* next = p + 1; run < length && last->length == sector_size_ && next != end; ++next) {
    if (next->lba != last->lba + 1 || next->filled || next->offset != last->offset + sector_size_) break;
    run = std::min<std::uint64_t>(run + next->length, length);
    last = next;
  }
  return {Stretch::Kind::file, run, file_.get(), p->offset + within};
}

}  // namespace brv
