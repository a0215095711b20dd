#pragma once
#include <cstdint>
#include <span>

#include "console/result.h"
#include "host/host_tree.h"
#include "image/image_state.h"

namespace brv {

struct RunCopy {
  std::uint32_t clusters = 0;  // clusters of the chain the run took
  bool beyond_image = false;   // some bytes lay past the end of the image file
  bool read_error = false;     // some sectors were stored with a read error
  Result<void> written;        // ok, or why a write to the host file failed
};

// Copies the first `bytes` of up to `cluster_count` clusters of `chain`, from
// position `first_index` on, to `file` at `offset`. Of each cluster only the
// leading bytes the image holds are written; the rest stays a hole. Bytes
// that follow each other on the disk and in the file go in one call, from
// wherever the disk holds them.
RunCopy copy_run(const ImageState& image, std::span<const Cluster> chain, std::uint32_t first_index,
                 std::uint32_t cluster_count, std::uint64_t bytes, HostFile& file, std::uint64_t offset);

}  // namespace brv
