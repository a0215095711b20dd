#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The whole program on the real host: image files and a destination under a
// fresh directory of a temporary file system, the driver's run_program with
// the POSIX host and its destination trees, and the promises checked on the
// disk afterwards. Aborts the process on a broken promise.
namespace brv::fuzz {

// What one driver run did, for the replay's own checks.
struct DriverStats {
  int status = -1;                // run_program's exit status
  std::size_t images = 0;         // image files written for the run
  std::size_t files_written = 0;  // files the copies finished
  std::size_t prior_entries = 0;  // entries standing in the destination before
};

// Decodes `bytes` into image files, the destination's prior contents,
// options and typed lines (the layout is in driver_rig.cpp), runs the program
// once in a directory of its own under $BRV_FUZZ_TMP (else /dev/shm, else
// $TMPDIR, else /tmp), checks afterwards
//   - that the directory holds nothing but the images, the destination and
//     the directory "outside", which stays empty;
//   - that every image file is there with its bytes unchanged;
//   - that no ".brv-*.tmp" is left anywhere;
//   - that every file a copy finished has the size it was finished with,
//     and every file that stood in the destination before and was not
//     written over still has its bytes;
//   - that no file descriptor is left open;
// and removes the directory. With BRV_FUZZ_VERBOSE set, the arguments,
// standard error and the status go to standard error.
DriverStats run_driver(std::span<const std::uint8_t> bytes);

// Wraps an image (any bytes) as a driver input: one image, extracted with
// -e into an empty destination when `extract`, else typed at with `script`.
std::vector<std::uint8_t> driver_input(std::span<const std::uint8_t> image, bool extract, const std::string& script);

}  // namespace brv::fuzz
