#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/cluster.h"
#include "image/dos_time.h"
#include "image/short_name.h"

namespace brv {

// Every directory entry takes one slot of 32 bytes.
constexpr std::size_t kSlotSize = 32;

constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;

// One directory slot, decoded once.
struct DirEntry {
  // The slot as stored, except that a first byte 0x05 reads 0xE5: FAT keeps
  // a Shift-JIS lead byte 0xE5 there as 0x05, since 0xE5 marks a deleted slot.
  std::array<std::uint8_t, kSlotSize> bytes{};
  ShortName short_name;  // 8 and 3 bytes, from `bytes`
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  DosDateTime stamp;  // the date and time words decoded
  // The first cluster's two halves: FAT12 and FAT16 use the low word
  // alone and may keep other things in the high one, so the image joins
  // them (ImageState::first_cluster).
  std::uint16_t cluster_low = 0;
  std::uint16_t cluster_high = 0;
  std::uint32_t size = 0;
  // The long name the slots before this entry give it, UTF-16 as stored;
  // empty when it has none, or none whose checksum holds.
  std::u16string long_name;

  bool is_directory() const { return (attribute & kAttrDirectory) != 0; }
  bool is_volume() const { return (attribute & kAttrVolume) != 0; }
  bool is_dot_entry() const { return bytes[0] == '.'; }
};

// A live slot decoded, or nullopt for an empty (0x00) or deleted (0xE5) one.
std::optional<DirEntry> decode_dir_entry(std::span<const std::uint8_t, kSlotSize> slot);

}  // namespace brv
