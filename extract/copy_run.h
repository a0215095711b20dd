#pragma once
#include <cstdint>

#include "console/result.h"
#include "host/host_tree.h"
#include "image/file_system.h"

namespace brv {

struct RunCopy {
  bool beyond_image = false;  // some bytes lay past the end of the image file
  Result<void> written;       // ok, or why a write to the host file failed
};

// Copies the bytes of `run` that the image holds to `file` at `offset`, from
// wherever the disk holds them of `volume`: in one call where they stand
// together in the image file or in memory. What the image does not hold
// stays a hole.
RunCopy copy_run(const Volume& volume, const FileRun& run, HostFile& file, std::uint64_t offset);

}  // namespace brv
