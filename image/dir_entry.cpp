#include "image/dir_entry.h"

#include <algorithm>
#include <string_view>

#include "disk/bytes.h"

namespace brv {
namespace {

constexpr std::size_t kName = 0;
constexpr std::size_t kExtension = 8;
constexpr std::size_t kAttribute = 11;
constexpr std::size_t kClusterHigh = 20;  // FAT32 only
constexpr std::size_t kTime = 22;
constexpr std::size_t kDate = 24;
constexpr std::size_t kClusterLow = 26;
constexpr std::size_t kSize = 28;

constexpr std::uint8_t kEmptySlot = 0x00;
constexpr std::uint8_t kDeletedSlot = 0xE5;
constexpr std::uint8_t kStoredE5 = 0x05;

template <std::size_t N>
void append_field(std::string& out, const std::array<std::uint8_t, N>& field) {
  for (std::uint8_t c : field) {
    if (c == ' ') break;
    out.push_back(static_cast<char>(c));
  }
}

template <std::size_t N>
std::string_view without_trailing_spaces(const std::array<std::uint8_t, N>& field) {
  std::string_view text(reinterpret_cast<const char*>(field.data()), N);
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace

std::optional<DirEntry> decode_dir_entry(std::span<const std::uint8_t, kSlotSize> slot) {
  if (slot[0] == kEmptySlot || slot[0] == kDeletedSlot) return std::nullopt;
  DirEntry e;
  std::copy(slot.begin(), slot.end(), e.bytes.begin());
  if (e.bytes[0] == kStoredE5) e.bytes[0] = kDeletedSlot;
  std::copy_n(e.bytes.begin() + kName, 8, e.name.begin());
  std::copy_n(e.bytes.begin() + kExtension, 3, e.extension.begin());
  e.attribute = slot[kAttribute];
  e.time = read_le16(slot, kTime);
  e.date = read_le16(slot, kDate);
  e.stamp = DosDateTime::decode(e.date, e.time);
  e.cluster_high = read_le16(slot, kClusterHigh);
  e.cluster_low = read_le16(slot, kClusterLow);
  e.size = read_le32(slot, kSize);
  return e;
}

std::string DirEntry::dotted_name() const {
  std::string out;
  append_field(out, name);
  out.push_back('.');
  append_field(out, extension);
  return out;
}

std::string DirEntry::copy_name() const {
  std::string out;
  append_field(out, name);
  if (extension[0] != ' ') {
    out.push_back('.');
    append_field(out, extension);
  }
  return out;
}

std::string DirEntry::stored_name() const {
  std::string out(without_trailing_spaces(name));
  const std::string_view ext = without_trailing_spaces(extension);
  if (!ext.empty()) {
    out.push_back('.');
    out.append(ext);
  }
  return out;
}

}  // namespace brv
