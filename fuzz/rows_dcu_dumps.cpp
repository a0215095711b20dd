#include <algorithm>
#include <string>

#include "fuzz/corpus_rows.h"
#include "tests/support/dcu_builder.h"
#include "tests/support/fat_builder.h"

namespace brv::fuzz {
namespace {

using testing::BuildGeometry;
using testing::dcu_image;
using testing::DcuTracks;
using testing::FatBuilder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeader = 162;
constexpr std::size_t kAllTracks = 0xA1;

// A 2HD disk with a file on each side of a run of empty tracks.
FatBuilder gap_disk() {
  FatBuilder disk;
  disk.add_file(0, "FIRST.TXT", std::string(1500, 'f'));
  const std::uint16_t dir = disk.add_dir(0, "SUB");
  disk.allocate(400);
  disk.add_file(dir, "AFTER.TXT", std::string(3000, 'a'));
  return disk;
}

Bytes without_block(Bytes bytes) {
  std::fill(bytes.begin() + 11, bytes.begin() + 36, std::uint8_t{0});
  return bytes;
}

}  // namespace

void add_dcu_and_dump_rows(std::vector<CorpusRow>& rows) {
  const Bytes plain = gap_disk().image();
  rows.push_back({"sound-dcu-every-track", dcu_image(plain, DcuTracks::every)});
  rows.push_back({"sound-dcu-used-tracks", dcu_image(plain, DcuTracks::used_only)});
  {
    // Every track flagged, but the file ends after a few of them.
    Bytes dcu = dcu_image(plain, DcuTracks::every);
    dcu.resize(kHeader + 5 * testing::kDcu2hdTrackBytes + 100);
    rows.push_back({"dcu-every-flag-short-file", dcu});
  }
  {
    Bytes dcu = dcu_image(plain, DcuTracks::used_only);
    dcu[1 + 2] = 2;
    rows.push_back({"dcu-flag-of-two", dcu});
  }
  {
    Bytes dcu = dcu_image(plain, DcuTracks::used_only);
    std::fill(dcu.begin() + 1, dcu.begin() + kAllTracks + 1, std::uint8_t{0});
    rows.push_back({"dcu-map-names-nothing", dcu});
    dcu.resize(kHeader);
    rows.push_back({"dcu-map-names-nothing-header-only", dcu});
  }
  {
    // The map names one track more than the file holds, and a track past
    // the 2HD disk's 154.
    Bytes dcu = dcu_image(plain, DcuTracks::used_only);
    dcu[1 + 100] = 1;
    rows.push_back({"dcu-map-one-track-more", dcu});
    Bytes past = dcu_image(plain, DcuTracks::used_only);
    past[1 + 158] = 1;
    past.resize(past.size() + testing::kDcu2hdTrackBytes, 0x41);
    rows.push_back({"dcu-map-track-past-the-disk", past});
  }
  {
    // A 1.44M medium whose mapped tracks hold a 2HD disk's bytes.
    Bytes dcu = dcu_image(plain, DcuTracks::used_only);
    dcu[0] = 0x03;
    rows.push_back({"dcu-media-mismatch", dcu});
  }

  rows.push_back({"sound-nobpb-2hd", without_block(plain)});
  {
    Bytes cut = without_block(plain);
    cut.resize(11264);
    rows.push_back({"nobpb-2hd-cut-at-the-data-area", cut});
    cut.pop_back();
    rows.push_back({"nobpb-2hd-cut-inside-the-root", cut});
  }
  {
    FatBuilder disk(BuildGeometry::hd_144m());
    disk.add_file(0, "HIGH.TXT", "high\r\n");
    Bytes half = without_block(disk.image());
    half.resize(half.size() / 2);
    rows.push_back({"nobpb-144-half", half});
  }
  {
    FatBuilder disk(BuildGeometry{512, 2, 1, 2, 112, 2, 1280, 0xFB});
    disk.add_file(0, "DD.TXT", "dd\r\n");
    Bytes bytes = disk.image();
    std::fill(bytes.begin() + 3, bytes.begin() + 512, std::uint8_t{0xFF});
    rows.push_back({"sound-nobpb-2dd-640k", bytes});
  }
  {
    // The 2HD size and its FAT byte, with the FAT and the root of noise.
    Bytes noise(plain.size());
    std::uint32_t x = 7;
    for (auto& b : noise) {
      x = x * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(x >> 16);
    }
    std::fill_n(noise.begin() + 11, 25, std::uint8_t{0});
    noise[1024] = 0xFE;
    rows.push_back({"nobpb-2hd-noise", noise});
  }
}

}  // namespace brv::fuzz
