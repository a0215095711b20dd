#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace brv {

// The whole image file, as the host maps it or as bytes held in memory.
class ImageFile {
 public:
  virtual ~ImageFile() = default;
  virtual std::span<const std::uint8_t> bytes() const = 0;
};

class MemoryImageFile : public ImageFile {
 public:
  explicit MemoryImageFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::span<const std::uint8_t> bytes() const override { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The disk's bytes behind the image header. Offsets here count from sector 0
// of the disk; the header is added in this one place. Bytes the file does not
// have read as zeros.
class SectorSource {
 public:
  SectorSource() = default;
  SectorSource(std::shared_ptr<const ImageFile> file, std::uint32_t header_size);

  // The part of [offset, offset + length) that the file holds; may be shorter
  // than asked, or empty.
  std::span<const std::uint8_t> view(std::uint64_t offset, std::uint64_t length) const;
  // Fills `out` from `offset`, with zeros where the file has no bytes.
  // Returns how many bytes came from the file.
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  std::shared_ptr<const ImageFile> file_;
  std::span<const std::uint8_t> disk_;
};

}  // namespace brv
