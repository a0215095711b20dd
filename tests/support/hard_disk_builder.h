#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brv::testing {

// The physical geometry of a raw hard disk, sector (C × heads + H) × sectors
// + S, for the hard-disk container builders.
struct HardDiskGeometry {
  std::uint32_t cylinders = 10, heads = 8, sectors = 17, sector_size = 512;

  // A SASI disk of 256-byte sectors, 33 to a track, 8 heads.
  static HardDiskGeometry sasi(std::uint32_t cylinders) { return {cylinders, 8, 33, 256}; }
  // An IDE disk of 512-byte sectors, 17 to a track, 8 heads.
  static HardDiskGeometry ide(std::uint32_t cylinders) { return {cylinders, 8, 17, 512}; }
  std::uint64_t sector_count() const { return std::uint64_t{cylinders} * heads * sectors; }
  std::uint64_t bytes() const { return sector_count() * sector_size; }
};

// Each builder puts the raw disk `raw` behind (or before) the container's
// header, which describes `geometry`; `raw` may be shorter or longer than
// the geometry, to make a file cut short or one with bytes after the disk.
// The options are the header's fields a test may set off.

struct HdiOptions {
  std::uint32_t type = 0;  // 0x04: a floppy's media type in FDI
  std::uint32_t header_size = 4096;
  std::optional<std::uint32_t> data_size;  // default: the size of `raw`
};
// An Anex86 HDI. With at most 2 heads, 255 cylinders and 64 sectors a track
// the same header is a floppy's and the file reads as FDI.
std::vector<std::uint8_t> hdi_image(const std::vector<std::uint8_t>& raw, const HardDiskGeometry& geometry,
                                    const HdiOptions& options = {});

struct NhdOptions {
  std::uint32_t header_size = 512;
  std::string comment;
};
// A T98-Next NHD.
std::vector<std::uint8_t> nhd_image(const std::vector<std::uint8_t>& raw, const HardDiskGeometry& geometry,
                                    const NhdOptions& options = {});

// A T98 THD: the geometry is always 8 heads × 33 sectors of 256 bytes, so
// only the cylinders are given.
std::vector<std::uint8_t> thd_image(const std::vector<std::uint8_t>& raw, std::uint32_t cylinders);

struct SlhOptions {
  std::optional<std::uint64_t> size;  // 0x04; default: the geometry's bytes
};
// An SL9821 SLH.
std::vector<std::uint8_t> slh_image(const std::vector<std::uint8_t>& raw, const HardDiskGeometry& geometry,
                                    const SlhOptions& options = {});

struct Virtual98HddOptions {
  std::optional<std::uint32_t> total_sectors;  // 0x94; default: the geometry's
};
// A Virtual98 .hdd. Heads and sectors per track are one byte each there.
std::vector<std::uint8_t> virtual98_hdd_image(const std::vector<std::uint8_t>& raw, const HardDiskGeometry& geometry,
                                              const Virtual98HddOptions& options = {});

struct VhdOptions {
  std::optional<std::uint64_t> current_size;  // footer +48; default: the size of `raw`
  std::uint32_t disk_type = 2;                // 2 fixed, 3 dynamic, 4 differencing
  bool bad_checksum = false;
};
// A Virtual PC VHD: `raw` then the 512-byte footer, with its checksum. The
// geometry's sector size must be 512; heads and sectors are one byte each.
std::vector<std::uint8_t> vhd_image(const std::vector<std::uint8_t>& raw, const HardDiskGeometry& geometry,
                                    const VhdOptions& options = {});

}  // namespace brv::testing
