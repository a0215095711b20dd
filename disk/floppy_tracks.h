#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/disk_description.h"
#include "console/result.h"
#include "disk/disk.h"
#include "host/image_file.h"

namespace brv {

// No container's header may make a floppy hold more than this.
constexpr std::uint64_t kMaxFloppyBytes = 64u << 20;

// One sector as a track-based container stores it, decoded from its header.
struct TrackSector {
  std::uint32_t track = 0;   // cylinder × heads + head, by the container's own table
  std::uint8_t r = 0;        // the ID's sector number
  std::uint8_t n = 0;        // the ID's size code: 128 << n bytes
  std::uint64_t offset = 0;  // where its data starts in the image file
  std::uint32_t stored = 0;  // bytes of its data the file holds there, which may be short or none
  bool filled = false;       // not in the file: `fill` throughout, stored whole
  std::uint8_t fill = 0;
  SectorState state = SectorState::present;
};

struct FloppyDisk {
  std::unique_ptr<const Disk> disk;
  std::uint32_t cylinders = 0;
  std::uint32_t heads = 0;
  std::uint32_t sectors_per_track = 0;
  std::uint32_t sector_size = 0;  // 0 when the disk holds no sector
};

// Puts the sectors into logical order: track t, then R from the disk's
// lowest R, so LBA = t × sectors per track + (R − lowest R). The sector
// size is the most common one; a sector of another size, or one stored
// short, is an error. Sectors outside the disk's R range are left out. When
// a place is stored twice the first whole one wins. The disk reads each
// sector from `file` when asked. It spans at least `named_tracks` tracks:
// those a container's table names whose sectors the file has lost, which
// are missing. Refused (container_too_large) when the disk would exceed
// kMaxFloppyBytes.
Result<FloppyDisk> assemble_floppy(std::shared_ptr<const ImageFile> file, std::span<const TrackSector> sectors,
                                   std::uint32_t heads, std::uint32_t named_tracks = 0);

// The refusal of a container whose disk would exceed kMaxFloppyBytes.
Message floppy_too_large();

// The disk's line: the container's name and `media` (empty when it names
// none), and the geometry assembled.
DiskDescription describe_floppy(const FloppyDisk& disk, std::string container, std::string media = {});

}  // namespace brv
