#include <algorithm>
#include <cstring>
#include <optional>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/floppy_tracks.h"

namespace brv {
namespace {

// Common header.
constexpr std::size_t kId = 0x000;               // 16   "T98FDDIMAGE.R0" or ".R1", NUL-padded
constexpr std::size_t kHeaderSizeField = 0x110;  // 4 header size = the first data byte
// 0x010 256-byte comment, 0x114 write protect, 0x115 heads (tracks are
// numbered cylinder × 2 + head whatever it says), 0x116 10 reserved.
constexpr std::size_t kCommonHeaderSize = 0x120;
constexpr std::size_t kIdSize = 15;  // the ID with its NUL
constexpr char kIdR0[] = "T98FDDIMAGE.R0";
constexpr char kIdR1[] = "T98FDDIMAGE.R1";

// r0: a table of kR0Tracks × kR0Slots slots at 0x120; data in table order.
constexpr std::size_t kR0Table = 0x120;
constexpr std::size_t kR0Tracks = 163;
constexpr std::size_t kR0Slots = 26;
constexpr std::size_t kSlotSize = 16;
// r0 slot.
constexpr std::size_t kR0C = 0;       // 1    C; 0xFF = empty slot
constexpr std::size_t kR0R = 2;       // 1    R
constexpr std::size_t kR0N = 3;       // 1    N: 128 << N bytes
constexpr std::size_t kR0Ddam = 5;    // 1    deleted data address mark
constexpr std::size_t kR0Status = 6;  // 1    BIOS result status
constexpr std::size_t kR0St1 = 8;     // 1    uPD765 ST1
constexpr std::size_t kR0St2 = 9;     // 1    uPD765 ST2
constexpr std::uint8_t kEmptySlot = 0xFF;

// r1: 164 absolute offsets of track descriptors at 0x120 (0 = absent).
constexpr std::size_t kR1Tracks = 164;
constexpr std::size_t kR1TrackTable = 0x120;
// Track descriptor, then its sector entries, then its special reads.
constexpr std::size_t kR1SectorCount = 0;   // 2    sectors in the track
constexpr std::size_t kR1SpecialCount = 2;  // 2    special reads in the track
constexpr std::size_t kR1DescriptorSize = 16;
// r1 sector entry.
constexpr std::size_t kR1R = 2;       // 1    R
constexpr std::size_t kR1N = 3;       // 1    N: 128 << N bytes
constexpr std::size_t kR1Ddam = 5;    // 1    deleted data address mark
constexpr std::size_t kR1Status = 6;  // 1    BIOS result status
constexpr std::size_t kR1St1 = 8;     // 1    uPD765 ST1
constexpr std::size_t kR1St2 = 9;     // 1    uPD765 ST2
constexpr std::size_t kR1Retry = 10;  // 1    extra copies of the data that follow it
// r1 special read entry.
constexpr std::size_t kSpecialRetry = 9;      // 1    extra copies of the data
constexpr std::size_t kSpecialLength = 0x0A;  // 4    bytes of data per copy

constexpr std::uint8_t kMaxSizeCode = 7;

// A sector is stored with a read error when the BIOS said so (0xA0 ID CRC,
// 0xB0 data CRC, 0xC0 no data, 0xD0 bad cylinder, 0xE0/0xF0 no address or
// data mark: the codes D88 keeps too; lower codes are about the drive or
// the transfer) or the controller flagged the sector: ST1 DE, ND or MA, ST2
// DD or MD. ST0 is not read: its abnormal-termination code is what an
// ordinary BIOS read ending at the track's last sector reports.
constexpr std::uint8_t kFirstErrorStatus = 0xA0;
constexpr std::uint8_t kSt1Errors = 0x20 | 0x04 | 0x01;
constexpr std::uint8_t kSt2Errors = 0x20 | 0x01;

SectorState sector_state(std::span<const std::uint8_t> entry, std::size_t ddam, std::size_t status, std::size_t st1,
                         std::size_t st2) {
  if (entry[status] >= kFirstErrorStatus || (entry[st1] & kSt1Errors) != 0 || (entry[st2] & kSt2Errors) != 0)
    return SectorState::error;
  return entry[ddam] != 0 ? SectorState::deleted : SectorState::present;
}

enum class Revision { r0, r1 };

std::optional<Revision> revision_of(std::span<const std::uint8_t> head) {
  if (head.size() < kCommonHeaderSize) return std::nullopt;
  const bool id_r0 = std::memcmp(head.data() + kId, kIdR0, kIdSize) == 0;
  const bool id_r1 = std::memcmp(head.data() + kId, kIdR1, kIdSize) == 0;
  if (!id_r0 && !id_r1) return std::nullopt;
  return id_r0 ? Revision::r0 : Revision::r1;
}

// The data of a sector at `at` in a file of `file_end` readable bytes, as
// much of it as the file holds, and whether all of it is there.
struct Data {
  std::uint64_t offset = 0;
  std::uint32_t stored = 0;
  bool whole = false;
};

Data data_at(std::uint64_t file_end, std::uint64_t at, std::uint64_t length) {
  if (at >= file_end) return {};
  const std::uint64_t held = std::min<std::uint64_t>(length, file_end - at);
  return {at, static_cast<std::uint32_t>(held), held == length};
}

TrackSector sector_from(std::uint32_t track, std::uint8_t r, std::uint8_t n, Data data, SectorState state) {
  TrackSector s;
  s.track = track;
  s.r = r;
  s.n = n;
  s.offset = data.offset;
  s.stored = data.stored;
  s.state = data.whole ? state : SectorState::error;
  return s;
}

// `header` is the file's header, whose table the walk reads; `file_end`
// the end of the data it may use.
std::vector<TrackSector> walk_r0(std::span<const std::uint8_t> header, std::uint64_t file_end) {
  const std::size_t header_size = header.size();
  std::vector<TrackSector> sectors;
  std::uint64_t at = header_size;
  for (std::size_t i = 0; i < kR0Tracks * kR0Slots; ++i) {
    const std::size_t slot_at = kR0Table + i * kSlotSize;
    if (slot_at + kSlotSize > header_size) break;
    const auto slot = header.subspan(slot_at, kSlotSize);
    if (slot[kR0C] == kEmptySlot) continue;
    if (slot[kR0N] > kMaxSizeCode) break;  // the data of every later slot is out of reach
    const std::uint64_t size = 128u << slot[kR0N];
    if (at < file_end)
      sectors.push_back(sector_from(static_cast<std::uint32_t>(i / kR0Slots), slot[kR0R], slot[kR0N],
                                    data_at(file_end, at, size),
                                    sector_state(slot, kR0Ddam, kR0Status, kR0St1, kR0St2)));
    at += size;
  }
  return sectors;
}

std::vector<TrackSector> walk_r1(std::span<const std::uint8_t> header, std::uint64_t file_end) {
  const std::size_t header_size = header.size();
  std::vector<TrackSector> sectors;
  std::uint64_t at = header_size;
  for (std::size_t t = 0; t < kR1Tracks; ++t) {
    const std::size_t entry_at = kR1TrackTable + 4 * t;
    if (entry_at + 4 > header_size) break;
    const std::uint32_t descriptor = read_le32(header, entry_at);
    if (descriptor == 0) continue;
    // Descriptors and their entries lie inside the header; entries past it are not read.
    if (descriptor >= header_size || header_size - descriptor < kR1DescriptorSize) break;
    const auto head = header.subspan(descriptor, kR1DescriptorSize);
    const std::size_t room = (header_size - descriptor - kR1DescriptorSize) / kSlotSize;
    const std::size_t count = std::min<std::size_t>(read_le16(head, kR1SectorCount), room);
    const std::size_t specials = std::min<std::size_t>(read_le16(head, kR1SpecialCount), room - count);
    std::size_t entry = descriptor + kR1DescriptorSize;
    for (std::size_t i = 0; i < count; ++i, entry += kSlotSize) {
      const auto e = header.subspan(entry, kSlotSize);
      if (e[kR1N] > kMaxSizeCode) return sectors;  // the data of every later sector is out of reach
      const std::uint64_t size = 128u << e[kR1N];
      if (at < file_end)
        sectors.push_back(sector_from(static_cast<std::uint32_t>(t), e[kR1R], e[kR1N], data_at(file_end, at, size),
                                      sector_state(e, kR1Ddam, kR1Status, kR1St1, kR1St2)));
      at += size * (1u + e[kR1Retry]);
    }
    for (std::size_t i = 0; i < specials; ++i, entry += kSlotSize) {
      const auto e = header.subspan(entry, kSlotSize);
      at += std::uint64_t{read_le32(e, kSpecialLength)} * (1u + e[kSpecialRetry]);
    }
  }
  return sectors;
}

// The header is read once for its table; the sectors are read from the
// file when asked.
Result<ContainerContents> open(std::shared_ptr<const ImageFile> file, Revision revision, std::uint32_t header_size) {
  std::vector<std::uint8_t> header(header_size);
  if (file->read_at(0, header) < header_size) return Message{MessageId::container_unread, 0, {}, {}};
  // Data beyond what a floppy can hold is never read.
  const std::uint64_t file_end = std::min<std::uint64_t>(file->size(), header_size + kMaxFloppyBytes);
  const std::vector<TrackSector> sectors =
      revision == Revision::r0 ? walk_r0(header, file_end) : walk_r1(header, file_end);
  header = {};
  Result<FloppyDisk> floppy = assemble_floppy(std::move(file), sectors, 2);
  if (!floppy) return floppy.error();
  ContainerDisk disk;
  disk.description = describe_floppy(*floppy, "NFD");
  disk.description->revision = revision == Revision::r0 ? "r0" : "r1";
  disk.disk = std::move(floppy->disk);
  return one_disk(std::move(disk));
}

std::optional<Candidate> identify(const ContainerProbe& probe) {
  const std::optional<Revision> revision = revision_of(probe.head);
  if (!revision) return std::nullopt;
  const std::uint32_t header_size = read_le32(probe.head, kHeaderSizeField);
  const bool header_fits = header_size >= kCommonHeaderSize && header_size <= probe.file.size();
  if (!header_fits) return std::nullopt;
  // The header holds the sector table, which brv reads whole.
  if (header_size > kMaxFloppyBytes) return refused_candidate(Confidence::signature, floppy_too_large());
  return Candidate{Confidence::signature, [r = *revision, header_size](std::shared_ptr<const ImageFile> file) {
                     return open(std::move(file), r, header_size);
                   }};
}

}  // namespace

const ContainerFormat kNfdFormat{"NFD", DiskKind::floppy, identify};

}  // namespace brv
