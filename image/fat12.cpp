#include "image/fat12.h"

#include "disk/bytes.h"

namespace brv {

std::optional<std::uint16_t> Fat12::entry(std::uint16_t cluster) const {
  // Entry c is 12 bits at byte floor(3c / 2): the low 12 bits of that word
  // for an even c, the high 12 bits for an odd c.
  const std::size_t offset = 3u * cluster / 2u;
  if (offset + 1 >= bytes_.size()) return std::nullopt;
  const std::uint16_t word = read_le16(bytes_, offset);
  return static_cast<std::uint16_t>((cluster & 1u) ? word >> 4 : word & 0x0FFFu);
}

bool Fat12::is_data_cluster(std::uint16_t cluster) const {
  return cluster >= 2 && cluster < 0xFF7 && cluster <= last_cluster_ && entry(cluster).has_value();
}

}  // namespace brv
