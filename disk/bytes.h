/*
 * Assembles unsigned numbers from single bytes with shifts, so the host's byte order and the
 * alignment of the data do not matter. The 64-bit readers and read_be32 join two halves read by a
 * narrower reader. No range is checked: the caller makes sure that the offset plus the number's
 * width lies within the span.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace brv {

// On-disk numbers are little-endian whatever the host's byte order.
inline std::uint16_t read_le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Widened before the shift, as a byte would otherwise become a signed int, which 0x80 << 24
  // overflows.
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::uint64_t read_le64(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint64_t>(read_le32(bytes, offset)) |
         (static_cast<std::uint64_t>(read_le32(bytes, offset + 4)) << 32);
}

// A few formats from the PC world (a VHD footer) are big-endian.
inline std::uint16_t read_be16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return (static_cast<std::uint32_t>(read_be16(bytes, offset)) << 16) | read_be16(bytes, offset + 2);
}

inline std::uint64_t read_be64(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return (static_cast<std::uint64_t>(read_be32(bytes, offset)) << 32) | read_be32(bytes, offset + 4);
}

}  // namespace brv
