#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace brv {

// The 32-byte header that starts an Anex86 image: FDI for a floppy, HDI for
// a hard disk, one shape for both.
struct Anex86Header {
  std::uint32_t zero = 0;
  std::uint32_t type = 0;         // FDI: the media (0x90 2HD, 0x30/0xB0 1.44M, 0x10/0x70/0xF0 2DD); HDI: 0
  std::uint32_t header_size = 0;  // bytes before the first sector, usually 4096
  std::uint32_t data_size = 0;    // bytes of sectors after the header
  std::uint32_t sector_size = 0;
  std::uint32_t sectors = 0;  // per track
  std::uint32_t heads = 0;
  std::uint32_t cylinders = 0;
};

inline constexpr std::uint32_t kAnex86HeaderFields = 0x20;

// The header at the start of `head`, the file's first bytes, when they are
// enough to hold one.
std::optional<Anex86Header> decode_anex86_header(std::span<const std::uint8_t> head);

// Whether the header's geometry and data size stay within what a floppy
// can be. An FDI header must; an HDI header with a type of 0 must not, so
// no file is ever both.
bool within_a_floppy(const Anex86Header& h);

}  // namespace brv
