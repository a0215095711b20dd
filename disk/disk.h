#pragma once
#include <cstdint>
#include <span>

namespace brv {

class ImageFile;

// What an image holds of one sector.
enum class SectorState : std::uint8_t {
  present,  // stored and read without fault
  missing,  // not in the image at all
  error,    // stored, but recorded with a read error (a CRC or address-mark fault)
  deleted,  // stored with a deleted-data mark
};

struct SectorRead {
  SectorState state = SectorState::missing;
  // Bytes of the sector the image holds, from its start: all of them, or
  // fewer where the image file ends inside the sector; none when missing.
  std::uint32_t held = 0;
};

// Where a stretch of a disk's bytes stands, from the offset asked about:
// `length` bytes in the image file from `file_offset`, in memory at
// `memory`, or zeros that need no storing; none when the first byte is not
// held.
struct Stretch {
  enum class Kind : std::uint8_t { none, file, memory, zeros };
  Kind kind = Kind::none;
  std::uint64_t length = 0;
  const ImageFile* file = nullptr;
  std::uint64_t file_offset = 0;
  const std::uint8_t* memory = nullptr;
};

// A sector-addressed device: what a container makes of its image file.
// Sector numbers count from 0 across the whole disk.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual std::uint32_t sector_size() const = 0;
  virtual std::uint64_t sector_count() const = 0;

  // Copies sector `lba` into `out` (sector_size() bytes); what the image
  // does not hold reads as zeros.
  virtual SectorRead read(std::uint64_t lba, std::span<std::uint8_t> out) const = 0;
  // The same answer without the bytes.
  virtual SectorRead probe(std::uint64_t lba) const = 0;

  // Copies the disk's bytes from byte `offset` into `out`, zeros from the
  // first byte the image does not hold on; returns how many leading bytes
  // it holds. A stored sector counts as held whatever its state.
  virtual std::uint64_t read_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // How many leading bytes of [offset, offset + length) the image holds,
  // without reading them.
  virtual std::uint64_t held_bytes(std::uint64_t offset, std::uint64_t length) const;
  // Where the leading held bytes of [offset, offset + length) stand, as
  // far as they stand one way (see Stretch).
  virtual Stretch locate(std::uint64_t offset, std::uint64_t length) const = 0;
  // Whether a sector that [offset, offset + length) touches was stored with
  // a read error.
  virtual bool read_error_in(std::uint64_t offset, std::uint64_t length) const;
};

}  // namespace brv
