#include <algorithm>
#include <string_view>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/floppy_tracks.h"

namespace brv {
namespace {

// The header of a Virtual98 floppy image.
constexpr std::size_t kSignature = 0x00;     // 8       "VFD1.00" or "VFD1.01", NUL
constexpr std::size_t kSectorTable = 0xDC;   // 49,920  160 tracks × 26 slots × 12 bytes
constexpr std::size_t kHeaderSize = 0xC3FC;  //         after a 32-byte special-read record at 0xC3DC
constexpr std::size_t kTracks = 160;
constexpr std::size_t kSlots = 26;
constexpr std::size_t kSlotSize = 12;

// One slot of the sector table.
constexpr std::size_t kSlotC = 0;  // 1  cylinder; 0xFF: the slot is unused
// 1: 1  head, not read: the slot's track gives it
constexpr std::size_t kSlotR = 2;       // 1  sector number
constexpr std::size_t kSlotN = 3;       // 1  size code: 128 << N bytes
constexpr std::size_t kSlotFill = 4;    // 1  the byte an unstored sector is made of
constexpr std::size_t kSlotDdam = 5;    // 1  non-zero: a deleted-data mark
constexpr std::size_t kSlotOffset = 8;  // 4  LE32 data offset in the file; 0 or 0xFFFFFFFF: not stored

constexpr std::uint8_t kUnused = 0xFF;
constexpr std::uint8_t kMaxSizeCode = 7;  // 16384 bytes
constexpr std::uint32_t kHeads = 2;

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

// The sectors the table names, read from the file when asked: the table
// may point anywhere in it. A sector made of its fill byte is present with
// those bytes; one whose data the file does not hold whole is left missing.
Result<ContainerContents> open(std::shared_ptr<const ImageFile> file, const std::vector<FddTrack>& tracks) {
  const std::uint64_t file_size = file->size();
  std::vector<TrackSector> sectors;
  for (std::size_t t = 0; t < kTracks; ++t) {
    for (const FddSlot& slot : tracks[t].slots) {
      TrackSector s;
      s.track = static_cast<std::uint32_t>(t);
      s.r = slot.r;
      s.n = slot.n;
      s.state = slot.deleted ? SectorState::deleted : SectorState::present;
      if (slot.filled()) {
        s.filled = true;
        s.fill = slot.fill;
      } else if (slot.offset <= file_size && file_size - slot.offset >= slot.size()) {
        s.offset = slot.offset;
        s.stored = slot.size();
      } else {
        continue;
      }
      sectors.push_back(s);
    }
  }
  Result<FloppyDisk> floppy = assemble_floppy(std::move(file), sectors, kHeads);
  if (!floppy) return floppy.error();
  if (floppy->sector_size == 0) return Message{MessageId::container_no_sectors, 0, {}, {}};
  ContainerDisk disk;
  disk.description = describe_floppy(*floppy, "FDD");
  disk.disk = std::move(floppy->disk);
  return one_disk(std::move(disk));
}

std::optional<Candidate> identify(const ContainerProbe& probe) {
  const auto matches = [&](std::string_view s) {
    return probe.head.size() >= kSignature + s.size() &&
           std::equal(s.begin(), s.end(), probe.head.begin() + kSignature);
  };
  if (std::none_of(std::begin(kSignatures), std::end(kSignatures), matches)) return std::nullopt;
  std::vector<std::uint8_t> header(kHeaderSize);
  if (probe.file.read_at(0, header) != header.size())
    return refused_candidate(Confidence::signature, {MessageId::container_header_cut, 0, {}, {}});
  if (probe.file.size() > kHeaderSize + kMaxFloppyBytes)
    return refused_candidate(Confidence::signature, floppy_too_large());
  return Candidate{Confidence::signature,
                   [tracks = read_table(std::span(header).subspan(kSectorTable, kTracks * kSlots * kSlotSize))](
                       std::shared_ptr<const ImageFile> file) { return open(std::move(file), tracks); }};
}

}  // namespace

const ContainerFormat kFddFormat{"FDD", DiskKind::floppy, identify};

}  // namespace brv
