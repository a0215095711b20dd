#pragma once
// An image file's bytes opened as brv opens them, and its disks' lines and
// notes in the words brv prints in English.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/texts.h"
#include "disk/containers.h"
#include "disk/detect.h"

namespace brv::testing {

inline OpenedContainer open_container_of(const std::vector<std::uint8_t>& bytes, const std::string& path = "DISK.IMG",
                                         const DiskOptions& options = {}) {
  Result<OpenedContainer> opened = open_container(std::make_shared<MemoryImageFile>(bytes), path, options);
  EXPECT_TRUE(opened.ok()) << path;
  return opened.ok() ? std::move(opened).value() : OpenedContainer{};
}

// Whether `format` is among the candidates for the file.
inline bool claims(const ContainerFormat& format, const std::vector<std::uint8_t>& bytes,
                   const std::string& path = "DISK.IMG", const DiskOptions& options = {}) {
  for (const Recognised& r : candidates(MemoryImageFile(bytes), path, options))
    if (r.format == &format) return true;
  return false;
}

// The line after the geometry report; empty for a disk without one.
inline std::string english_description(const DiskInImage& disk) {
  return disk.description ? description_text(*disk.description, Language::english) : std::string();
}

// The disk's notes on one line; empty when there are none.
inline std::string english_notes(const DiskInImage& disk) { return notes_text(disk.notes, Language::english); }

// The notes on the file as a whole, one a line.
inline std::vector<std::string> english_notes(const OpenedContainer& opened) {
  std::vector<std::string> lines;
  for (const Message& note : opened.notes) lines.push_back(message_text(note, Language::english));
  return lines;
}

}  // namespace brv::testing
