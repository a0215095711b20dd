#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <array>

#include "image/fat_file_system.h"
#include "image/image_state.h"
#include "tests/support/assembled_disk.h"
#include "tests/support/fat_builder.h"

namespace brv::testing {

// The spinner steps for `clusters` clusters read with one counter from 0.
std::string spinner_for(int clusters);
// What a terminal gets for a file of `clusters` clusters: the steps, then the
// erase of the glyph the last one left under the cursor.
std::string spinner_on_terminal(int clusters);
// The same bytes as a UTF-8 terminal gets them: 0xA1 is U+FF61.
std::string as_utf8_terminal(const std::string& cp932_spinner);
// Contents that hold every byte value, 0x00 and 0xA1 included.
std::string contents_of(std::size_t n, std::uint32_t seed);
std::size_t count_of(const std::string& text, std::string_view what);
// Seconds since the epoch of a UTC wall-clock time.
std::time_t utc(int y, int mo, int d, int h, int mi, int s);
// The 2HD disk `bytes` as a disk of 1024-byte sectors, each stored as it is
// but for the states given (a missing one not at all).
std::shared_ptr<AssembledDisk> assembled(const std::vector<std::uint8_t>& bytes,
                                         const std::map<std::uint64_t, SectorState>& unusual);
// An open image on `bytes`, with the geometry its boot sector gives.
ImageState image_from(std::vector<std::uint8_t> bytes);
// The same behind the file-system interface.
FatFileSystem fs_from(std::vector<std::uint8_t> bytes);

std::string read_all(const std::string& path);
void write_text(const std::string& path, const std::string& text);
// lstat of a path that must exist.
struct stat lstat_of(const std::string& path);

// A slot whose 11 name bytes (name and extension) are given raw.
std::array<std::uint8_t, 32> raw_entry(std::string_view eleven, std::uint8_t attribute, std::uint16_t first,
                                       std::uint32_t size, std::uint16_t date = 0, std::uint16_t time = 0);
// Lays `contents` out in fresh clusters, chained; returns the first.
std::uint16_t put_data(FatBuilder& disk, std::string_view contents);

}  // namespace brv::testing
