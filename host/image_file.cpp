/*
 * Serves image reads from bytes held in memory.
 */
#include "host/image_file.h"

#include <algorithm>

namespace brv {

std::size_t MemoryImageFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // Without this exit, the unsigned subtraction below would wrap for offsets past the end.
  if (offset >= bytes_.size()) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  return n;
}

}  // namespace brv
