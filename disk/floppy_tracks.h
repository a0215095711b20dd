#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/disk_description.h"
#include "console/result.h"
#include "disk/disk.h"

namespace brv {

// A floppy is read whole once, at open; no container's header may make it
// hold more than this.
constexpr std::uint64_t kMaxFloppyBytes = 64u << 20;

// One sector as a track-based container stores it, decoded from its header.
struct TrackSector {
  std::uint32_t track = 0;              // cylinder × heads + head, by the container's own table
  std::uint8_t r = 0;                   // the ID's sector number
  std::uint8_t n = 0;                   // the ID's size code: 128 << n bytes
  std::span<const std::uint8_t> bytes;  // what the image stores, which may be short or empty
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
// a place is stored twice the first whole one wins. Refused
// (container_too_large) when the disk would exceed kMaxFloppyBytes.
Result<FloppyDisk> assemble_floppy(std::span<const TrackSector> sectors, std::uint32_t heads);

// The refusal of a container whose disk would exceed kMaxFloppyBytes.
Message floppy_too_large();

// The disk's line: the container's name and `media` (empty when it names
// none), and the geometry assembled.
DiskDescription describe_floppy(const FloppyDisk& disk, std::string container, std::string media = {});

}  // namespace brv
