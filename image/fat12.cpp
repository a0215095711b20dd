#include "image/fat12.h"

#include "disk/bytes.h"

namespace brv {

std::optional<Cluster> Fat12::entry(Cluster cluster) const {
  // Entry c is 12 bits at byte floor(3c / 2): the low 12 bits of that word
  // for an even c, the high 12 bits for an odd c.
  if (cluster > 0xFFFu) return std::nullopt;
  const std::size_t offset = 3u * std::size_t{cluster} / 2u;
  if (offset + 1 >= bytes_.size()) return std::nullopt;
  const std::uint16_t word = read_le16(bytes_, offset);
  return static_cast<Cluster>((cluster & 1u) ? word >> 4 : word & 0x0FFFu);
}

bool Fat12::is_data_cluster(Cluster cluster) const {
  return cluster >= 2 && cluster < 0xFF7 && cluster <= last_cluster_ && entry(cluster).has_value();
}

}  // namespace brv
