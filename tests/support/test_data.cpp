/*
 * Helpers for the tests: expected terminal output, repeatable contents, host file access, and
 * disks or images built from plain bytes. fs_from wraps image_from, which reads the geometry from
 * the same bytes it opens. raw_entry and put_data go with FatBuilder, supplying a directory slot
 * and the clusters it can point to.
 */
#include "tests/support/test_data.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "disk/raw.h"
#include "disk/volume.h"

namespace brv::testing {

// Steps run in rounds of 25: six glyphs of four steps each, the cursor moved back after each, then
// a '*' that stays and restarts the round.
std::string spinner_for(int clusters) {
  static constexpr char kGrowing[] = ".\xA1oO0@";
  std::string s;
  for (int i = 0, c = 0; i < clusters; ++i) {
    if (c < 24) {
      s += kGrowing[c / 4];
      s += "\033[1D";
      ++c;
    } else {
      s += '*';
      c = 0;
    }
  }
  return s;
}

// A multiple of 25 ends on '*' with nothing under the cursor, so no erase follows; 26 clusters
// need one.
std::string spinner_on_terminal(int clusters) { return spinner_for(clusters) + (clusters % 25 != 0 ? "\033[K" : ""); }

std::string as_utf8_terminal(const std::string& cp932_spinner) {
  std::string s;
  for (char c : cp932_spinner) {
    if (c == '\xA1') {
      s += "\xEF\xBD\xA1";
    } else {
      s += c;
    }
  }
  return s;
}

// The same seed gives the same bytes, and a shorter result is a prefix of a longer one. Bytes come
// from bits 16 to 23 because the low bits of such a generator repeat quickly.
std::string contents_of(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1u;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// Matches do not overlap: "aa" occurs once in "aaa". `what` must not be empty, or the search would
// not advance.
std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::time_t utc(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // timegm reads the fields as UTC, so the host's time zone has no effect.
  return timegm(&t);
}

std::shared_ptr<AssembledDisk> assembled(const std::vector<std::uint8_t>& bytes,
                                         const std::map<std::uint64_t, SectorState>& unusual) {
  // A tail shorter than 1024 bytes is left out.
  const std::uint64_t count = bytes.size() / 1024;
  auto disk = std::make_shared<AssembledDisk>(1024, count);
  for (std::uint64_t lba = 0; lba < count; ++lba) {
    const auto it = unusual.find(lba);
    const SectorState state = it == unusual.end() ? SectorState::present : it->second;
    if (state == SectorState::missing) continue;
    disk->put(lba, std::span(bytes).subspan(static_cast<std::size_t>(lba * 1024), 1024), state);
  }
  return disk;
}

ImageState image_from(std::vector<std::uint8_t> bytes) {
  std::array<std::uint8_t, kBootRecordSize> boot{};
  // Copied before `bytes` is moved away below. Bytes missing from a short image stay zero.
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), boot.size()), boot.begin());
  return ImageState(Volume::whole(open_raw(std::make_shared<MemoryImageFile>(std::move(bytes)))),
                    DiskGeometry::from_boot_record(boot));
}

FatFileSystem fs_from(std::vector<std::uint8_t> bytes) { return FatFileSystem(image_from(std::move(bytes))); }

std::string read_all(const std::string& path) {
  // A file that cannot be opened reads as empty.
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

struct stat lstat_of(const std::string& path) {
  struct stat st {};
  // A failure is reported but does not stop the test. A symbolic link is described itself, not its
  // target.
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::array<std::uint8_t, 32> raw_entry(std::string_view eleven, std::uint8_t attribute, std::uint16_t first,
                                       std::uint32_t size, std::uint16_t date, std::uint16_t time) {
  // The name is laid over an empty one afterwards, so make_entry never sees the raw bytes. Short
  // names are padded with spaces, long ones cut at 11.
  auto e = make_entry("", attribute, date, time, first, size);
  std::fill(e.begin(), e.begin() + 11, std::uint8_t{' '});
  std::copy_n(eleven.begin(), std::min<std::size_t>(eleven.size(), 11), e.begin());
  return e;
}

std::uint16_t put_data(FatBuilder& disk, std::string_view contents) {
  const std::size_t cs = disk.cluster_size();
  const std::size_t clusters = (contents.size() + cs - 1) / cs;
  const std::uint16_t first = disk.allocate(clusters);
  // Relies on allocate handing out consecutive clusters. With 1024-byte clusters, 2500 bytes take
  // three, the last getting 452.
  for (std::size_t k = 0; k < clusters; ++k)
    disk.write_cluster(static_cast<std::uint16_t>(first + k),
                       contents.substr(k * cs, std::min(cs, contents.size() - k * cs)));
  return first;
}

}  // namespace brv::testing
