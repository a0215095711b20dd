#include "disk/fdd.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "disk/assembled_disk.h"
#include "disk/bytes.h"
#include "disk/floppy_line.h"

namespace brv {
namespace {

// The header of a Virtual98 floppy image.
constexpr std::size_t kSignature = 0x00;      // 8       "VFD1.00" or "VFD1.01", NUL
constexpr std::size_t kSectorTable = 0xDC;    // 49,920  160 tracks × 26 slots × 12 bytes
constexpr std::size_t kHeaderSize = 0xC3FC;   //         after a 32-byte special-read record at 0xC3DC
constexpr std::size_t kTracks = 160;
constexpr std::size_t kSlots = 26;
constexpr std::size_t kSlotSize = 12;

// One slot of the sector table.
constexpr std::size_t kSlotC = 0;        // 1  cylinder; 0xFF: the slot is unused
constexpr std::size_t kSlotH = 1;        // 1  head
constexpr std::size_t kSlotR = 2;        // 1  sector number
constexpr std::size_t kSlotN = 3;        // 1  size code: 128 << N bytes
constexpr std::size_t kSlotFill = 4;     // 1  the byte an unstored sector is made of
constexpr std::size_t kSlotDdam = 5;     // 1  non-zero: a deleted-data mark
constexpr std::size_t kSlotOffset = 8;   // 4  LE32 data offset in the file; 0 or 0xFFFFFFFF: not stored

constexpr std::uint8_t kUnused = 0xFF;
constexpr std::uint8_t kMaxSizeCode = 7;  // 16384 bytes
constexpr std::uint32_t kHeads = 2;
// More than any floppy holds: a table claiming it is not a floppy's.
constexpr std::uint64_t kMaxDiskBytes = 64ull << 20;

constexpr std::string_view kSignatures[] = {{"VFD1.00\0", 8}, {"VFD1.01\0", 8}};

struct FddSlot {
  std::uint8_t r, n, fill;
  bool deleted;
  std::uint32_t offset;
  std::uint32_t size() const { return 128u << n; }
  // A sector made of one byte throughout is not stored: the fill byte stands for it.
  bool filled() const { return offset == 0 || offset == 0xFFFFFFFF; }
};

struct FddTrack {
  std::vector<FddSlot> slots;
};

std::vector<FddTrack> read_table(std::span<const std::uint8_t> table) {
  std::vector<FddTrack> tracks(kTracks);
  for (std::size_t t = 0; t < kTracks; ++t) {
    for (std::size_t s = 0; s < kSlots; ++s) {
      const auto slot = table.subspan((t * kSlots + s) * kSlotSize, kSlotSize);
      if (slot[kSlotC] == kUnused || slot[kSlotN] > kMaxSizeCode) continue;
      tracks[t].slots.push_back(
          {slot[kSlotR], slot[kSlotN], slot[kSlotFill], slot[kSlotDdam] != 0, read_le32(slot, kSlotOffset)});
    }
  }
  return tracks;
}

// The size code most sectors of the disk have; the lower one on a tie.
std::uint8_t common_size_code(const std::vector<FddTrack>& tracks) {
  std::array<std::size_t, kMaxSizeCode + 1> counts{};
  for (const FddTrack& track : tracks)
    for (const FddSlot& slot : track.slots) ++counts[slot.n];
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

struct TrackSpan {
  std::uint32_t lowest_r = 0, sectors = 0;
};

// The R numbers a track's sectors of size code `n` run over.
TrackSpan span_of(const FddTrack& track, std::uint8_t n) {
  std::uint32_t lowest = 256, highest = 0;
  for (const FddSlot& slot : track.slots) {
    if (slot.n != n) continue;
    lowest = std::min<std::uint32_t>(lowest, slot.r);
    highest = std::max<std::uint32_t>(highest, slot.r);
  }
  return lowest > highest ? TrackSpan{} : TrackSpan{lowest, highest - lowest + 1};
}

}  // namespace

bool is_fdd(const ImageFile& file) {
  std::array<std::uint8_t, 8> sig{};
  const bool signature_read = file.read_at(kSignature, sig) == sig.size();
  const auto matches = [&](std::string_view s) { return std::equal(sig.begin(), sig.end(), s.begin()); };
  return signature_read && std::any_of(std::begin(kSignatures), std::end(kSignatures), matches);
}

std::vector<DiskInImage> open_fdd(std::shared_ptr<const ImageFile> file) {
  if (!is_fdd(*file)) return {};
  std::vector<std::uint8_t> header(kHeaderSize);
  if (file->read_at(0, header) != header.size()) return {};
  const std::vector<FddTrack> tracks = read_table(std::span(header).subspan(kSectorTable, kTracks * kSlots * kSlotSize));

  const std::uint8_t n = common_size_code(tracks);
  const std::uint32_t sector_size = 128u << n;
  std::vector<TrackSpan> spans;
  std::uint32_t sectors = 0, used_tracks = 0;
  for (std::size_t t = 0; t < kTracks; ++t) {
    spans.push_back(span_of(tracks[t], n));
    // A track runs over at most as many R numbers as it has slots.
    spans.back().sectors = std::min<std::uint32_t>(spans.back().sectors, kSlots);
    sectors = std::max(sectors, spans.back().sectors);
    if (spans.back().sectors != 0) used_tracks = static_cast<std::uint32_t>(t + 1);
  }
  // A track whose first sectors have no slot still starts at the R most
  // tracks start at, when its sectors fit the track from there.
  std::array<std::size_t, 256> starts{};
  for (const TrackSpan& span : spans)
    if (span.sectors != 0) ++starts[span.lowest_r];
  const auto first_r = static_cast<std::uint32_t>(std::max_element(starts.begin(), starts.end()) - starts.begin());
  for (TrackSpan& span : spans) {
    const std::uint32_t highest = span.lowest_r + span.sectors - 1;
    if (span.sectors != 0 && first_r < span.lowest_r && highest - first_r < sectors)
      span = {first_r, highest - first_r + 1};
  }
  const std::uint32_t cylinders = (used_tracks + kHeads - 1) / kHeads;
  const std::uint64_t disk_sectors = std::uint64_t{cylinders} * kHeads * sectors;
  if (disk_sectors == 0 || disk_sectors * sector_size > kMaxDiskBytes) return {};

  // The file is read whole once: the table may point anywhere in it.
  const std::uint64_t file_size = file->size();
  if (file_size > kHeaderSize + kMaxDiskBytes) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file_size));
  bytes.resize(file->read_at(0, bytes));

  auto disk = std::make_shared<AssembledDisk>(sector_size, disk_sectors);
  std::vector<bool> placed(static_cast<std::size_t>(disk_sectors));
  std::vector<std::uint8_t> filled(sector_size);
  for (std::size_t t = 0; t < kTracks; ++t) {
    for (const FddSlot& slot : tracks[t].slots) {
      // Sectors of another size than the disk's have no place in it.
      if (slot.n != n || slot.r - spans[t].lowest_r >= spans[t].sectors) continue;
      const std::uint64_t lba = t * sectors + (slot.r - spans[t].lowest_r);
      if (placed[lba]) continue;  // a second sector of the same R: the first one stands
      placed[lba] = true;
      const SectorState state = slot.deleted ? SectorState::deleted : SectorState::present;
      if (slot.filled()) {
        std::fill(filled.begin(), filled.end(), slot.fill);
        disk->put(lba, filled, state);
      } else if (slot.offset <= bytes.size() && bytes.size() - slot.offset >= sector_size) {
        disk->put(lba, std::span(bytes).subspan(slot.offset, sector_size), state);
      }
    }
  }
  return {DiskInImage{std::move(disk), describe_floppy("FDD", "", cylinders, kHeads, sectors, sector_size), {}}};
}

}  // namespace brv
