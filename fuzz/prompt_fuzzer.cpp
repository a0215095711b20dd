// Types the bytes, line by line, at the prompt of a fixed image.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brv::fuzz::type_lines({data, size});
  return 0;
}
