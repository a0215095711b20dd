#include <algorithm>
#include <optional>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/floppy_tracks.h"

namespace brv {
namespace {

// Disk header.
constexpr std::size_t kName = 0x00;      // 17   name, NUL-terminated, may be Shift-JIS
constexpr std::size_t kReserved = 0x11;  // 9    reserved, 0
constexpr std::size_t kReservedSize = 9;
constexpr std::size_t kMedia = 0x1B;           // 1    0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1D, 0x40 1DD
constexpr std::size_t kDiskSize = 0x1C;        // 4    disk size, this header included
constexpr std::size_t kTrackTable = 0x20;      // 4×n  track offsets from the disk's start; 0 = absent
constexpr std::size_t kHeaderSize = 0x2B0;     //      164 track entries
constexpr std::size_t kOldHeaderSize = 0x2A0;  //      160 track entries (older files)
constexpr std::size_t kNameSize = 17;
constexpr std::size_t kMaxTracks = 164;

// Sector header, then the data.
constexpr std::size_t kSectorR = 2;        // 1    R (C at 0 and H at 1 are not used)
constexpr std::size_t kSectorN = 3;        // 1    N: 128 << N bytes
constexpr std::size_t kDeletedMark = 7;    // 1    0x10: deleted data mark
constexpr std::size_t kStatus = 8;         // 1    0x00 fine, 0x10 deleted, 0xA0/0xB0 ID/data CRC error,
                                           //      0xE0 no address mark, 0xF0 no data mark
constexpr std::size_t kDataLength = 0x0E;  // 2    bytes of data that follow; 0 = none
constexpr std::size_t kSectorHeaderSize = 16;
// The sector count at 4 is not read: some converters write 0x1000 there.

constexpr std::uint8_t kStatusFine = 0x00;
constexpr std::uint8_t kStatusDeleted = 0x10;

// The disks read from one file; those after them are counted and said.
constexpr std::size_t kMaxDisks = 64;

struct Header {
  std::string name;
  std::uint8_t media = 0;
  std::uint32_t disk_size = 0;
  std::vector<std::uint32_t> tracks;  // offsets from the disk's start; 0 = absent
};

const char* media_name(std::uint8_t media) {
  switch (media) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    case 0x30: return "1D";
    case 0x40: return "1DD";
    default: return nullptr;
  }
}

// The header at the start of `head` (up to kHeaderSize bytes of it);
// nothing when it does not add up. Its size may run past the file's end: a
// disk cut short is read as far as the file goes.
std::optional<Header> decode_header(std::span<const std::uint8_t> head) {
  if (head.size() < kOldHeaderSize) return std::nullopt;
  Header h;
  h.media = head[kMedia];
  h.disk_size = read_le32(head, kDiskSize);
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool ascending = true;
  for (std::size_t i = 0; i < kMaxTracks; ++i) {
    const std::size_t at = kTrackTable + 4 * i;
    if (at + 4 > head.size() || (first != 0 && at >= first)) break;
    const std::uint32_t offset = read_le32(head, at);
    h.tracks.push_back(offset);
    if (offset == 0) continue;
    if (first == 0) first = offset;
    ascending = ascending && offset > last;
    last = offset;
  }
  const bool size_fits = h.disk_size >= kOldHeaderSize && h.disk_size <= kMaxFloppyBytes;
  const bool first_track_after_header = first == 0 || first >= kOldHeaderSize;
  const bool tracks_inside = ascending && last < h.disk_size;
  const bool media_known = media_name(h.media) != nullptr;
  const bool reserved_zero =
      std::all_of(head.begin() + kReserved, head.begin() + kReserved + kReservedSize, [](auto b) { return b == 0; });
  if (!(size_fits && first_track_after_header && tracks_inside && media_known && reserved_zero)) return std::nullopt;
  const auto name = head.subspan(kName, kNameSize);
  h.name.assign(name.begin(), std::find(name.begin(), name.end(), std::uint8_t{0}));
  return h;
}

SectorState sector_state(std::uint8_t status, std::uint8_t deleted_mark) {
  if (status == kStatusFine) return deleted_mark != 0 ? SectorState::deleted : SectorState::present;
  if (status == kStatusDeleted) return SectorState::deleted;
  return SectorState::error;
}

// The sectors of the disk at `base` in the file whose held bytes (header
// included) are `stored`, how many tracks its table names, up to the last one
// the file has lost, and where its tracks end. The last track ends at the
// disk's size; where that runs past the file's end it cannot be trusted,
// and the last track is taken no longer than the longest other one, so
// that what follows it (another disk) is not read as its sectors.
struct Tracks {
  std::vector<TrackSector> sectors;
  std::uint32_t named = 0;
  std::uint64_t end = 0;
};

Tracks walk_tracks(const Header& h, std::uint64_t base, std::span<const std::uint8_t> stored) {
  std::vector<std::uint32_t> starts;
  for (const std::uint32_t offset : h.tracks)
    if (offset != 0) starts.push_back(offset);
  Tracks out;
  out.end = stored.size();
  if (h.disk_size > stored.size() && starts.size() >= 2 && starts.back() < stored.size()) {
    std::uint64_t longest = 0;
    for (std::size_t i = 1; i < starts.size(); ++i)
      longest = std::max<std::uint64_t>(longest, starts[i] - starts[i - 1]);
    out.end = std::min<std::uint64_t>(out.end, starts.back() + longest);
  }
  const std::span<const std::uint8_t> disk = stored.first(static_cast<std::size_t>(out.end));
  for (std::size_t t = 0; t < h.tracks.size(); ++t) {
    const std::uint64_t start = h.tracks[t];
    if (start == 0) continue;
    if (start >= disk.size()) {
      out.named = static_cast<std::uint32_t>(t + 1);
      continue;
    }
    const auto next = std::upper_bound(starts.begin(), starts.end(), h.tracks[t]);
    const std::uint64_t end = next == starts.end() ? disk.size() : std::min<std::uint64_t>(*next, disk.size());
    for (std::uint64_t at = start; at + kSectorHeaderSize <= end;) {
      const auto header = disk.subspan(static_cast<std::size_t>(at), kSectorHeaderSize);
      const std::uint64_t data = at + kSectorHeaderSize;
      const std::uint64_t length = read_le16(header, kDataLength);
      const std::uint64_t held = std::min(length, end - data);
      TrackSector s;
      s.track = static_cast<std::uint32_t>(t);
      s.r = header[kSectorR];
      s.n = header[kSectorN];
      s.offset = base + data;
      s.stored = static_cast<std::uint32_t>(held);
      s.state = held < length ? SectorState::error : sector_state(header[kStatus], header[kDeletedMark]);
      out.sectors.push_back(s);
      at = data + length;
    }
  }
  return out;
}

// The header of the disk at `base`, when one stands there.
std::optional<Header> header_at(const ImageFile& file, std::uint64_t base) {
  if (base >= file.size()) return std::nullopt;
  std::vector<std::uint8_t> head(kHeaderSize);
  head.resize(file.read_at(base, head));
  return decode_header(head);
}

struct OneDisk {
  ContainerDisk disk;
  std::uint64_t length = 0;  // bytes of the file it takes: its size, or where its tracks end when that runs past
};

// The disk's sectors are read from the file when asked; its bytes are read
// here once, as far as the file holds them, to walk its tracks.
Result<OneDisk> open_one(const std::shared_ptr<const ImageFile>& file, std::uint64_t base, const Header& h) {
  const std::uint64_t room = file->size() - base;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(h.disk_size, room)));
  bytes.resize(file->read_at(base, bytes));
  const Tracks tracks = walk_tracks(h, base, bytes);
  const std::uint32_t heads = h.media == 0x30 || h.media == 0x40 ? 1 : 2;
  Result<FloppyDisk> floppy = assemble_floppy(file, tracks.sectors, heads, tracks.named);
  if (!floppy) return floppy.error();
  ContainerDisk disk;
  disk.description = describe_floppy(*floppy, "D88", media_name(h.media));
  disk.disk = std::move(floppy->disk);
  disk.name = h.name;
  if (bytes.size() >= h.disk_size) return OneDisk{std::move(disk), h.disk_size};
  disk.notes.push_back({MessageId::d88_disk_cut_short, 0, {tracks.end, h.disk_size}, {}});
  return OneDisk{std::move(disk), tracks.end};
}

// Disks one after another, each from its header's size on, up to kMaxDisks;
// the disks after them are only counted, by their headers. Each disk is at
// least a header long, so the count is bounded by the file's size. After a
// disk whose size runs past the file's end, a disk is looked for where its
// tracks end.
Result<ContainerContents> open(std::shared_ptr<const ImageFile> file, const Header& first) {
  ContainerContents contents;
  std::uint64_t base = 0;
  std::optional<Header> h = first;
  while (h && contents.disks.size() < kMaxDisks) {
    Result<OneDisk> disk = open_one(file, base, *h);
    if (!disk) {
      if (contents.disks.empty()) return disk.error();
      return contents;
    }
    contents.disks.push_back(std::move(disk->disk));
    base += disk->length;
    h = header_at(*file, base);
  }
  std::uint64_t not_read = 0;
  for (; h; h = header_at(*file, base)) {
    ++not_read;
    base += h->disk_size;
  }
  if (not_read > 0) contents.notes.push_back({MessageId::d88_disks_not_read, 0, {not_read, kMaxDisks}, {}});
  return contents;
}

std::optional<Candidate> identify(const ContainerProbe& probe) {
  const auto head = probe.head.first(std::min(probe.head.size(), kHeaderSize));
  std::optional<Header> h = decode_header(head);
  if (!h) return std::nullopt;
  return Candidate{Confidence::structure, [first = std::move(*h)](std::shared_ptr<const ImageFile> file) {
                     return open(std::move(file), first);
                   }};
}

}  // namespace

const ContainerFormat kD88Format{"D88", DiskKind::floppy, identify};

}  // namespace brv
