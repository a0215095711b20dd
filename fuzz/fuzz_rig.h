#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/host.h"

// The stand-ins the fuzz targets and the corpus replay share: a console that
// goes nowhere, typed input from bytes, and a host that never touches the
// disk or runs anything. The destination of a copy is an in-memory tree that
// aborts the process on the first thing the extractor must never do.
namespace brv::fuzz {

// Discards the output, but counts it.
class NullSink : public OutputSink {
 public:
  void write(std::string_view bytes) override { written += bytes.size(); }
  std::uint64_t written = 0;
};

// Lines and pause keys from the same bytes, as from a pipe: a line ends at
// '\n' (a '\r' before it is dropped) and a key takes the next byte. After
// `max_lines` lines the input ends.
class ByteInput : public InputSource {
 public:
  ByteInput() = default;
  ByteInput(std::string bytes, std::size_t max_lines) : bytes_(std::move(bytes)), max_lines_(max_lines) {}
  std::optional<std::string> read_line() override;
  int read_key() override;
  std::size_t lines_read() const { return lines_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  std::size_t lines_ = 0;
  std::size_t max_lines_ = 0;
};

// Everything one copy destination was given.
struct CheckedTree {
  std::set<std::string> made;  // every directory and file path, once each
  std::size_t directories = 0;
  std::size_t files = 0;
  std::uint64_t bytes_written = 0;
};

// Aborts unless `name` can only ever name an entry right inside its
// directory: not empty, not "." or "..", without '/' and NUL.
void check_name_part(const std::string& name);

// A copy destination held in memory. Every name part is checked, no path may
// be made twice, and a file may not get a byte at or past the size it is
// finished with. It stores no file bytes. Some names in the top two levels
// (chosen by a hash of the path, so the same image always meets the same
// answers) are refused as a symbolic link, a file in the way or a failing
// host, and some writes fail, so that the extractor's error paths run too.
std::unique_ptr<HostDir> checked_destination(CheckedTree& tree, const std::string& prefix);

// A host that serves `images` (path -> whole image file) and nothing else,
// lists no files, runs no commands, and gives a fresh checked tree to every
// copy.
class FuzzHost : public Host {
 public:
  Result<std::shared_ptr<const ImageFile>> open(const std::string& path) override;
  void protect(const std::string&) override {}
  void run_command(const std::string&) override { ++commands_run; }
  std::vector<std::string> list_files(const std::string&) override { return {}; }
  int terminal_columns() override { return 80; }
  std::unique_ptr<HostDir> destination(const std::string& prefix, Existing existing) override;

  std::vector<std::pair<std::string, std::shared_ptr<const ImageFile>>> images;
  std::vector<std::unique_ptr<CheckedTree>> trees;
  std::size_t commands_run = 0;
};

// What a run did, for the replay's own checks.
struct RunStats {
  std::size_t opened = 0;       // images opened
  std::size_t directories = 0;  // directories listed
  std::size_t commands = 0;     // command lines carried out
  std::size_t files_made = 0;   // files the extractor created
  std::uint64_t output_bytes = 0;
};

// The three fuzz entries; each takes any bytes and must return normally.
//
// The image bytes, opened as a plain image with a UTF-8 terminal, as a DCU
// image, and with the fixed 2HD geometry on a Shift-JIS terminal: every
// directory reached is listed (`dir /p`), every file in it shown (`cat *`),
// and every sub-directory entered with `cd` by its name and left with
// `cd ..`.
RunStats walk_image(std::span<const std::uint8_t> bytes);
// The image bytes extracted whole with -e into checked trees: as a plain
// image, as a DCU image, and with the fixed 2HD geometry.
RunStats extract_image(std::span<const std::uint8_t> bytes);
// The bytes as typed lines at the prompt of a fixed image ("disk.img", also
// served as "disk.dcu"), on a UTF-8 terminal; the first byte's low bit picks
// a Shift-JIS terminal instead.
RunStats type_lines(std::span<const std::uint8_t> bytes);

// The fixed image that type_lines() opens, as a plain dump.
const std::vector<std::uint8_t>& prompt_image();

}  // namespace brv::fuzz
