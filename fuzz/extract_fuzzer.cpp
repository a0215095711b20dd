// Extracts the bytes, taken as an image, whole into checked in-memory trees.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brv::fuzz::extract_image({data, size});
  return 0;
}
