/*
 * Cuts a file's cluster chain into runs that can each be read in one piece. Each call goes on from
 * the chain position and byte count the last one left, and ends for good when either runs out.
 */
#include "image/fat_file_runs.h"

#include <algorithm>

namespace brv {

// The inner max keeps a cluster size of 0 from dividing; the outer one lets a cluster above
// kRunBytes still form a run.
FatFileRuns::FatFileRuns(const ImageState& fat, ImageState::Chain chain, std::uint64_t bytes, std::size_t first)
    : fat_(fat),
      chain_(std::move(chain)),
      left_(bytes),
      at_(first),
      most_(std::max<std::uint32_t>(1, kRunBytes / std::max<std::uint32_t>(1, fat.geometry().cluster_size()))) {}

std::optional<FileRun> FatFileRuns::next() {
  const std::uint32_t size = fat_.geometry().cluster_size();
  const std::vector<Cluster>& chain = *chain_;
  if (size == 0 || left_ == 0 || at_ >= chain.size()) return std::nullopt;
  FileRun run;
  run.volume_offset = fat_.geometry().cluster_offset(chain[at_]);
  run.first_unit = chain[at_];
  while (at_ < chain.size() && left_ > 0 && run.units < most_) {
    const Cluster c = chain[at_];
    // With 1024-byte clusters, 2500 bytes in chain 5, 6, 9 give runs of 2048 and 452.
    if (run.units > 0 && c != chain[at_ - 1] + 1) break;
    const std::uint64_t want = std::min<std::uint64_t>(size, left_);
    const std::uint64_t present = std::min<std::uint64_t>(want, fat_.cluster_held(c));
    if (fat_.cluster_has_read_error(c)) run.read_error = true;
    switch (fat_.entry_damage(c)) {
      case FileDamage::read_error: run.read_error = true; break;
      case FileDamage::not_in_image: run.chain_not_in_image = true; break;
      default: break;
    }
    run.length += want;
    run.held += present;
    ++run.units;
    ++at_;
    left_ -= want;
    if (present < want) break;
  }
  return run;
}

}  // namespace brv
