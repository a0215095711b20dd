/*
 * Turns one raw FAT directory slot into a DirEntry, or into nothing when its first byte marks it
 * empty or deleted. The name fields come from the adjusted copy and the numbers from the slot
 * itself; the long name stays empty for the caller to fill in.
 */
#include "image/dir_entry.h"

#include <algorithm>

#include "disk/bytes.h"

namespace brv {
namespace {

constexpr std::size_t kName = 0;
constexpr std::size_t kNameSize = 8;
constexpr std::size_t kExtension = 8;
constexpr std::size_t kExtensionSize = 3;
constexpr std::size_t kAttribute = 11;
constexpr std::size_t kClusterHigh = 20;  // FAT32 only
constexpr std::size_t kTime = 22;
constexpr std::size_t kDate = 24;
constexpr std::size_t kClusterLow = 26;
constexpr std::size_t kSize = 28;

constexpr std::uint8_t kEmptySlot = 0x00;
constexpr std::uint8_t kDeletedSlot = 0xE5;
constexpr std::uint8_t kStoredE5 = 0x05;

}  // namespace

std::optional<DirEntry> decode_dir_entry(std::span<const std::uint8_t, kSlotSize> slot) {
  if (slot[0] == kEmptySlot || slot[0] == kDeletedSlot) return std::nullopt;
  DirEntry e;
  std::copy(slot.begin(), slot.end(), e.bytes.begin());
  // This comes after the deleted test, which must see the stored byte: a slot starting with 0x05
  // is live, and its name begins with 0xE5.
  if (e.bytes[0] == kStoredE5) e.bytes[0] = kDeletedSlot;
  const auto field = [&](std::size_t at, std::size_t size) {
    return std::string(e.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       e.bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  };
  e.short_name = {field(kName, kNameSize), field(kExtension, kExtensionSize)};
  e.attribute = slot[kAttribute];
  e.time = read_le16(slot, kTime);
  e.date = read_le16(slot, kDate);
  e.stamp = DosDateTime::decode(e.date, e.time);
  e.cluster_high = read_le16(slot, kClusterHigh);
  e.cluster_low = read_le16(slot, kClusterLow);
  e.size = read_le32(slot, kSize);
  return e;
}

}  // namespace brv
