#include "disk/floppy_tracks.h"

#include <algorithm>
#include <map>

#include "disk/mapped_disk.h"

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

namespace {

// The shape most of a floppy's sectors agree on: their size code, the
// lowest sector number a track starts at, the sectors a track holds and the
// cylinders that hold such tracks. A size of 0 when no sector has a size a
// drive reads.
struct AgreedLayout {
  std::uint8_t n = 0;
  std::uint32_t size = 0;
  std::uint8_t lowest = 0;
  std::uint32_t per_track = 0;
  std::uint32_t cylinders = 0;
};

AgreedLayout agreed_layout(std::span<const TrackSector> sectors, std::uint32_t heads, std::uint32_t named_tracks) {
  AgreedLayout layout;
  std::map<std::uint8_t, std::uint32_t> size_codes;
  for (const TrackSector& s : sectors)
    if (s.n <= kMaxSizeCode) ++size_codes[s.n];
  if (size_codes.empty()) return layout;
  layout.n = most_common(size_codes, false);
  layout.size = 128u << layout.n;

  std::map<std::uint32_t, TrackRange> ranges;
  for (const TrackSector& s : sectors) {
    if (s.n != layout.n) continue;
    TrackRange& range = ranges[s.track];
    range.lowest = std::min(range.lowest, s.r);
    range.highest = std::max(range.highest, s.r);
  }
  std::map<std::uint8_t, std::uint32_t> lowest_rs;
  for (const auto& [track, range] : ranges) ++lowest_rs[range.lowest];
  layout.lowest = most_common(lowest_rs, false);
  std::map<std::uint32_t, std::uint32_t> spans;
  for (const auto& [track, range] : ranges)
    if (range.highest >= layout.lowest) ++spans[static_cast<std::uint32_t>(range.highest - layout.lowest + 1)];
  layout.per_track = spans.empty() ? 0 : most_common(spans, true);

  std::uint32_t tracks = 0;
  for (const auto& [track, range] : ranges)
    if (range.highest >= layout.lowest && range.lowest < layout.lowest + layout.per_track) tracks = track + 1;
  if (layout.per_track != 0) tracks = std::max(tracks, named_tracks);
  layout.cylinders = (tracks + heads - 1) / heads;
  return layout;
}

// Where each sector of the layout stands. The first whole copy of a sector
// wins; a copy of another size, or stored short, is a read error, kept
// only until a better copy comes.
std::vector<SectorPlace> place_sectors(std::span<const TrackSector> sectors, const AgreedLayout& layout,
                                       std::uint32_t heads) {
  std::map<std::uint64_t, SectorPlace> places;
  for (const TrackSector& s : sectors) {
    if (s.r < layout.lowest || s.r >= layout.lowest + layout.per_track ||
        s.track >= std::uint64_t{layout.cylinders} * heads)
      continue;
    const std::uint64_t lba = std::uint64_t{s.track} * layout.per_track + (s.r - layout.lowest);
    const auto stored = places.find(lba);
    if (stored != places.end() && stored->second.state == SectorState::present) continue;
    SectorState state = s.state;
    const std::uint32_t held = s.filled ? layout.size : s.stored;
    if (s.n != layout.n || held < layout.size) state = SectorState::error;
    if (stored != places.end() && state != SectorState::present) continue;
    places[lba] = {lba, s.offset, std::min(held, layout.size), state, s.filled, s.fill};
  }
  std::vector<SectorPlace> out;
  out.reserve(places.size());
  for (const auto& [lba, place] : places) out.push_back(place);
  return out;
}

}  // namespace

Result<FloppyDisk> assemble_floppy(std::shared_ptr<const ImageFile> file, std::span<const TrackSector> sectors,
                                   std::uint32_t heads, std::uint32_t named_tracks) {
  FloppyDisk result;
  result.heads = heads == 0 ? 1 : heads;
  const AgreedLayout layout = agreed_layout(sectors, result.heads, named_tracks);
  if (layout.size == 0) {
    result.disk = std::make_unique<MappedDisk>(std::move(file), 0, 0, std::vector<SectorPlace>{});
    return result;
  }
  const std::uint64_t count = std::uint64_t{layout.cylinders} * result.heads * layout.per_track;
  if (count * layout.size > kMaxFloppyBytes) return floppy_too_large();

  result.disk =
      std::make_unique<MappedDisk>(std::move(file), layout.size, count, place_sectors(sectors, layout, result.heads));
  result.cylinders = layout.cylinders;
  result.sectors_per_track = layout.per_track;
  result.sector_size = layout.size;
  return result;
}

DiskDescription describe_floppy(const FloppyDisk& disk, std::string container, std::string media) {
  return {std::move(container), {}, std::move(media), disk.cylinders, disk.heads, disk.sectors_per_track,
          disk.sector_size};
}

}  // namespace brv
