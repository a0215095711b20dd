#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/message.h"
#include "console/result.h"
#include "disk/disk_in_image.h"
#include "host/image_file.h"

namespace brv {

struct DiskOptions {
  bool force_dcu = false;  // take every image as a DCU image
};

// How strongly a file shows a container's signs. The strongest candidate is
// opened first; among equals, the one listed first in the table.
enum class Confidence : std::uint8_t {
  anything = 1,  // the plain dump, which takes every file
  size,          // a header of few fields, and a file size that fits what they state
  structure,     // a header or table whose fields add up, among themselves and with the file's size
  signature,     // a signature at its place, and a header behind it that holds together
  named,         // the user's word: the file's name, or -d
};

// What a container's open gives: its disks (at least one), and notes on the
// file as a whole.
struct ContainerContents {
  std::vector<ContainerDisk> disks;
  std::vector<Message> notes;
};

// A container's open, bound to the header its identify parsed: the disks of
// the file, or the Message that says why it cannot read them after all.
using ContainerOpen = std::function<Result<ContainerContents>(std::shared_ptr<const ImageFile> file)>;

// A container's claim on a file.
struct Candidate {
  Confidence confidence;
  ContainerOpen open;
};

// What identify looks at: the file, its first bytes read once for every
// container, and the path and options (DCU is known by its name, or -d).
struct ContainerProbe {
  const ImageFile& file;
  std::span<const std::uint8_t> head;  // the first kProbeHeadBytes of the file, or all of a shorter one
  std::string_view path;
  const DiskOptions& options;
};

// Enough for every header that stands at a file's start.
inline constexpr std::size_t kProbeHeadBytes = 4096;

// One kind of container: its name, the kind of medium it holds, and how it
// recognises a file. `identify` reads the header once and decides there
// whether the file is this container's; the candidate's open reads the
// disks with that header and refuses only for what the header could not
// tell (the data it points to, a bound of brv's).
struct ContainerFormat {
  std::string_view name;  // "D88", "NFD" ...: named in the notes
  DiskKind kind;
  std::optional<Candidate> (*identify)(const ContainerProbe& probe);
};

// A candidate whose open gives `refusal`: the file is the container's, but
// identify has already seen that brv cannot read it.
inline Candidate refused_candidate(Confidence confidence, Message refusal) {
  return {confidence, [refusal = std::move(refusal)](std::shared_ptr<const ImageFile>) -> Result<ContainerContents> {
            return refusal;
          }};
}

// The contents of a container that gives one disk.
inline ContainerContents one_disk(ContainerDisk disk) {
  ContainerContents contents;
  contents.disks.push_back(std::move(disk));
  return contents;
}

}  // namespace brv
