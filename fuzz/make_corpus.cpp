// Writes the regression rows as files, to seed the fuzzers:
//   make_corpus DIR [MAX_BYTES]
// puts the image rows into DIR/image, the typed scripts into DIR/prompt and
// both as inputs of the driver target into DIR/driver,
// leaving out rows larger than MAX_BYTES (65536 unless told).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/corpus_rows.h"
#include "fuzz/driver_rig.h"
#include "fuzz/fuzz_rig.h"
#include "tests/support/fat_builder.h"

namespace {

std::size_t write_rows(const std::filesystem::path& dir, const std::vector<brv::fuzz::CorpusRow>& rows,
                       std::size_t max_bytes) {
  std::filesystem::create_directories(dir);
  std::size_t written = 0;
  for (const auto& row : rows) {
    if (row.bytes.size() > max_bytes) continue;
    brv::testing::write_file((dir / ("row-" + row.name)).string(), row.bytes);
    ++written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_corpus DIR [MAX_BYTES]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::size_t max_bytes = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 65536;
  const std::size_t images = write_rows(dir / "image", brv::fuzz::image_rows(), max_bytes);
  const std::size_t scripts = write_rows(dir / "prompt", brv::fuzz::prompt_rows(), max_bytes);
  // The same rows as driver inputs: each image extracted with -e, and the
  // fixed prompt image typed at with each script.
  std::vector<brv::fuzz::CorpusRow> driver;
  for (const auto& row : brv::fuzz::image_rows()) {
    driver.push_back({"e-" + row.name, brv::fuzz::driver_input(row.bytes, true, "")});
  }
  for (const auto& row : brv::fuzz::prompt_rows()) {
    driver.push_back({"p-" + row.name, brv::fuzz::driver_input(brv::fuzz::prompt_image(), false,
                                                               std::string(row.bytes.begin(), row.bytes.end()))});
  }
  const std::size_t runs = write_rows(dir / "driver", driver, max_bytes);
  std::printf("%zu image rows, %zu prompt rows, %zu driver rows\n", images, scripts, runs);
  return 0;
}
