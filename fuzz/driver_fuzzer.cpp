// The whole program on the real host: image files and a destination's prior
// contents in a temporary directory, run_program, and the promises checked
// on the disk afterwards.
#include <cstddef>
#include <cstdint>

#include "fuzz/driver_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brv::fuzz::run_driver({data, size});
  return 0;
}
