/*
 * Rebuilds a long name from directory slots that arrive last part first. add_slot checks each slot
 * and stores its 13 characters under its order number; take_for then matches the checksum against
 * the short entry and joins the parts in ascending order.
 */
#include "image/long_name.h"

#include <algorithm>

#include "disk/bytes.h"

namespace brv {
namespace {

constexpr std::size_t kOrder = 0;
constexpr std::size_t kChars1 = 1;  // 5 characters
constexpr std::size_t kAttribute = 11;
constexpr std::size_t kType = 12;  // 0 for a name part
constexpr std::size_t kChecksum = 13;
constexpr std::size_t kChars2 = 14;   // 6 characters
constexpr std::size_t kCluster = 26;  // always 0
constexpr std::size_t kChars3 = 28;   // 2 characters
constexpr std::size_t kShortName = 11;

constexpr std::uint8_t kLongNameAttr = 0x0F;  // read-only, hidden, system, volume
constexpr std::uint8_t kAttrMask = 0x3F;      // the two high bits are not attributes
constexpr std::uint8_t kLastPart = 0x40;
constexpr std::uint8_t kOrderMask = 0x1F;

}  // namespace

bool is_long_name_slot(std::span<const std::uint8_t, kSlotSize> slot) {
  return (slot[kAttribute] & kAttrMask) == kLongNameAttr;
}

std::uint8_t short_name_checksum(std::span<const std::uint8_t, kSlotSize> slot) {
  std::uint8_t sum = 0;
  // Rotates the 8-bit sum right by one before adding each byte, so 0x01 turns into 0x80; the cast
  // discards any carry.
  for (std::size_t i = 0; i < kShortName; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + slot[i]);
  return sum;
}

void LongNameRun::add_slot(std::span<const std::uint8_t, kSlotSize> slot) {
  const std::uint8_t order = slot[kOrder];
  const std::size_t number = order & kOrderMask;
  // The order mask lets through numbers up to 31, so the kMaxSlots bound is what keeps
  // parts_[number - 1] inside the array.
  const bool well_formed = (order & ~(kLastPart | kOrderMask)) == 0 && number >= 1 && number <= kMaxSlots &&
                           slot[kType] == 0 && read_le16(slot, kCluster) == 0;
  if (!well_formed) {
    drop();
    return;
  }
  // A slot marked last restarts the run even if another is open: 0x43 sets count_ to 3, and 2 must
  // come next.
  if ((order & kLastPart) != 0) {
    count_ = number;
    checksum_ = slot[kChecksum];
    whole_ = false;
  } else if (next_ == 0 || number != next_ || slot[kChecksum] != checksum_) {
    drop();
    return;
  }
  auto& part = parts_[number - 1];
  std::size_t k = 0;
  for (std::size_t i = 0; i < 5; ++i) part[k++] = static_cast<char16_t>(read_le16(slot, kChars1 + 2 * i));
  for (std::size_t i = 0; i < 6; ++i) part[k++] = static_cast<char16_t>(read_le16(slot, kChars2 + 2 * i));
  for (std::size_t i = 0; i < 2; ++i) part[k++] = static_cast<char16_t>(read_le16(slot, kChars3 + 2 * i));
  whole_ = number == 1;
  next_ = number - 1;
}

std::u16string LongNameRun::take_for(std::span<const std::uint8_t, kSlotSize> slot) {
  // Settled before drop() clears whole_; count_ and parts_ outlast the drop and are still read
  // below.
  const bool holds = whole_ && short_name_checksum(slot) == checksum_;
  drop();
  if (!holds) return {};
  // The name ends at a 0x0000, padded with 0xFFFF to the end of its slot; a
  // name that fills its last slot has neither.
  std::u16string name;
  for (std::size_t p = 0; p < count_; ++p) name.append(parts_[p].begin(), parts_[p].end());
  // Without a terminator find gives npos, and min keeps the full length.
  name.resize(std::min(name.size(), name.find(u'\0')));
  while (!name.empty() && name.back() == 0xFFFF) name.pop_back();
  return name;
}

}  // namespace brv
