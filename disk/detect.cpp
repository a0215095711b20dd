#include "disk/detect.h"

#include <algorithm>
#include <array>
#include <new>

#include "disk/containers.h"

namespace brv {

std::vector<Recognised> candidates(const ImageFile& file, std::string_view path, const DiskOptions& options) {
  std::array<std::uint8_t, kProbeHeadBytes> head{};
  const std::size_t got = file.read_at(0, head);
  const ContainerProbe probe{file, std::span<const std::uint8_t>(head).first(got), path, options};
  std::vector<Recognised> found;
  for (const ContainerFormat* format : container_table())
    if (std::optional<Candidate> candidate = format->identify(probe)) found.push_back({format, std::move(*candidate)});
  std::stable_sort(found.begin(), found.end(), [](const Recognised& a, const Recognised& b) {
    return a.candidate.confidence > b.candidate.confidence;
  });
  return found;
}

const ContainerFormat* detect(const ImageFile& file, std::string_view path, const DiskOptions& options) {
  const std::vector<Recognised> found = candidates(file, path, options);
  return found.empty() ? nullptr : found.front().format;
}

namespace {

// A header that asks for more memory than can be had is a refusal, so
// that the next container is tried and the user told why.
Result<ContainerContents> open_candidate(const Candidate& candidate, const std::shared_ptr<const ImageFile>& file) {
  try {
    return candidate.open(file);
  } catch (const std::bad_alloc&) {
    return Message{MessageId::container_out_of_memory, 0, {}, {}};
  }
}

}  // namespace

Result<OpenedContainer> open_container(std::shared_ptr<const ImageFile> file, const std::string& path,
                                       const DiskOptions& options) {
  OpenedContainer opened;
  for (Recognised& r : candidates(*file, path, options)) {
    Result<ContainerContents> contents = open_candidate(r.candidate, file);
    if (!contents) {
      Message refusal = contents.error();
      refusal.subject = std::string(r.format->name);
      opened.notes.push_back(std::move(refusal));
      continue;
    }
    opened.format = r.format;
    for (ContainerDisk& disk : contents->disks) opened.disks.emplace_back(std::move(disk), r.format->kind);
    opened.notes.insert(opened.notes.end(), contents->notes.begin(), contents->notes.end());
    return opened;
  }
  // The plain dump takes every file, so this is only reached if it too
  // could not: the last refusal says why.
  if (opened.notes.empty()) return Message{};
  return opened.notes.back();
}

}  // namespace brv
