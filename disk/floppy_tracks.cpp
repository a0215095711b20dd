#include "disk/floppy_tracks.h"

#include <algorithm>
#include <map>

#include "disk/assembled_disk.h"

namespace brv {
namespace {

// Size codes above 7 (16 KiB) name no sector a PC-98 drive reads.
constexpr std::uint8_t kMaxSizeCode = 7;

// The most common value; ties go to the smaller one unless `prefer_larger`.
template <typename T>
T most_common(const std::map<T, std::uint32_t>& counts, bool prefer_larger) {
  T best{};
  std::uint32_t best_count = 0;
  for (const auto& [value, count] : counts)
    if (count > best_count || (count == best_count && prefer_larger)) {
      best = value;
      best_count = count;
    }
  return best;
}

struct TrackRange {
  std::uint8_t lowest = 0xFF;
  std::uint8_t highest = 0;
};

}  // namespace

Message floppy_too_large() { return {MessageId::container_too_large, 0, {kMaxFloppyBytes}, {}}; }

Result<FloppyDisk> assemble_floppy(std::span<const TrackSector> sectors, std::uint32_t heads) {
  FloppyDisk result;
  result.heads = heads == 0 ? 1 : heads;

  std::map<std::uint8_t, std::uint32_t> size_codes;
  for (const TrackSector& s : sectors)
    if (s.n <= kMaxSizeCode) ++size_codes[s.n];
  if (size_codes.empty()) {
    result.disk = std::make_unique<AssembledDisk>(0, 0);
    return result;
  }
  const std::uint8_t n = most_common(size_codes, false);
  const std::uint32_t size = 128u << n;

  std::map<std::uint32_t, TrackRange> ranges;
  for (const TrackSector& s : sectors) {
    if (s.n != n) continue;
    TrackRange& range = ranges[s.track];
    range.lowest = std::min(range.lowest, s.r);
    range.highest = std::max(range.highest, s.r);
  }
  std::map<std::uint8_t, std::uint32_t> lowest_rs;
  for (const auto& [track, range] : ranges) ++lowest_rs[range.lowest];
  const std::uint8_t lowest = most_common(lowest_rs, false);
  std::map<std::uint32_t, std::uint32_t> spans;
  for (const auto& [track, range] : ranges)
    if (range.highest >= lowest) ++spans[static_cast<std::uint32_t>(range.highest - lowest + 1)];
  const std::uint32_t per_track = spans.empty() ? 0 : most_common(spans, true);

  std::uint32_t tracks = 0;
  for (const auto& [track, range] : ranges)
    if (range.highest >= lowest && range.lowest < lowest + per_track) tracks = track + 1;
  const std::uint32_t cylinders = (tracks + result.heads - 1) / result.heads;
  const std::uint64_t count = std::uint64_t{cylinders} * result.heads * per_track;
  if (count * size > kMaxFloppyBytes) return floppy_too_large();

  auto disk = std::make_unique<AssembledDisk>(size, count);
  for (const TrackSector& s : sectors) {
    if (s.r < lowest || s.r >= lowest + per_track || s.track >= std::uint64_t{cylinders} * result.heads) continue;
    const std::uint64_t lba = std::uint64_t{s.track} * per_track + (s.r - lowest);
    const SectorState stored = disk->probe(lba).state;
    if (stored == SectorState::present) continue;
    SectorState state = s.state;
    if (s.n != n || s.bytes.size() < size) state = SectorState::error;
    if (stored != SectorState::missing && state != SectorState::present) continue;
    disk->put(lba, s.bytes.first(std::min<std::size_t>(s.bytes.size(), size)), state);
  }
  result.disk = std::move(disk);
  result.cylinders = cylinders;
  result.sectors_per_track = per_track;
  result.sector_size = size;
  return result;
}

DiskDescription describe_floppy(const FloppyDisk& disk, std::string container, std::string media) {
  return {std::move(container), {}, std::move(media), disk.cylinders, disk.heads, disk.sectors_per_track,
          disk.sector_size};
}

}  // namespace brv
