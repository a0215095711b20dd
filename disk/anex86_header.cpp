/*
 * Decodes the eight fields of an Anex86 header and tests them against floppy limits. Decoding
 * checks only that there are enough bytes, so the values are as the file states them until the
 * caller tests them.
 */
#include "disk/anex86_header.h"

#include "disk/bytes.h"
#include "disk/floppy_tracks.h"

namespace brv {
namespace {

// Every field is a LE32.
constexpr std::size_t kZero = 0x00;
constexpr std::size_t kType = 0x04;
constexpr std::size_t kHeaderSize = 0x08;
constexpr std::size_t kDataSize = 0x0C;
constexpr std::size_t kSectorSize = 0x10;
constexpr std::size_t kSectors = 0x14;
constexpr std::size_t kHeads = 0x18;
constexpr std::size_t kCylinders = 0x1C;

// Largest values still accepted, not the geometry of one medium.
constexpr std::uint32_t kFloppyHeads = 2, kFloppyCylinders = 255, kFloppySectors = 64;

}  // namespace

std::optional<Anex86Header> decode_anex86_header(std::span<const std::uint8_t> head) {
  if (head.size() < kAnex86HeaderFields) return std::nullopt;
  const std::span<const std::uint8_t> h = head.first(kAnex86HeaderFields);
  // Filled by position, so this order must match the members of Anex86Header.
  return Anex86Header{read_le32(h, kZero),     read_le32(h, kType),       read_le32(h, kHeaderSize),
                      read_le32(h, kDataSize), read_le32(h, kSectorSize), read_le32(h, kSectors),
                      read_le32(h, kHeads),    read_le32(h, kCylinders)};
}

// Only upper bounds are tested: a header of all zeros passes.
bool within_a_floppy(const Anex86Header& h) {
  return h.heads <= kFloppyHeads && h.cylinders <= kFloppyCylinders && h.sectors <= kFloppySectors &&
         h.data_size <= kMaxFloppyBytes;
}

}  // namespace brv
