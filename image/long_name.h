#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/dir_entry.h"

namespace brv {

// Windows 95 and later keep a long name in slots of attribute 0x0F just
// before the short entry it belongs to, 13 UTF-16 characters a slot, the
// last part first. Older systems skip such slots as volume labels.
bool is_long_name_slot(std::span<const std::uint8_t, kSlotSize> slot);

// The checksum a long name's slots keep of the short name they belong to:
// over the 11 name bytes as stored (a first byte 0x05 as 0x05).
std::uint8_t short_name_checksum(std::span<const std::uint8_t, kSlotSize> slot);

// Gathers one run of long-name slots as a walk meets them, and gives the
// name to the short entry that follows when the run is whole: it starts
// with the slot marked last (0x40), counts down by one to 1, keeps one
// checksum, and that checksum is the short entry's. Anything else drops the
// run, and the short entry stands without a long name.
class LongNameRun {
 public:
  static constexpr std::size_t kMaxSlots = 20;  // 260 characters, past the 255 a name may have
  static constexpr std::size_t kCharsPerSlot = 13;

  void add_slot(std::span<const std::uint8_t, kSlotSize> slot);
  // The long name of the short entry `slot`, if the run gathered one for
  // it; the run is over either way.
  std::u16string take_for(std::span<const std::uint8_t, kSlotSize> slot);
  // A slot that is neither part of a run nor a short entry (empty, deleted,
  // or bytes the image does not hold) ends the run.
  void drop() {
    next_ = 0;
    whole_ = false;
  }

 private:
  std::array<std::array<char16_t, kCharsPerSlot>, kMaxSlots> parts_{};
  std::size_t count_ = 0;  // slots in the run
  std::size_t next_ = 0;   // the order number expected next; 0 when no run is open
  bool whole_ = false;     // slot 1 has come
  std::uint8_t checksum_ = 0;
};

}  // namespace brv
