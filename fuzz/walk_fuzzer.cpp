// Opens the bytes as an image and walks all of it: dir, cd and cat in every directory reached.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brv::fuzz::walk_image({data, size});
  return 0;
}
