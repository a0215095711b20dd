#pragma once
#include <optional>

#include "image/file_system.h"
#include "image/image_state.h"

namespace brv {

// FAT12, FAT16 and FAT32 behind the file-system interface: the walk of
// image/dir_walk.h, chains for files, and clusters as the units.
class FatFileSystem final : public FileSystem {
 public:
  explicit FatFileSystem(ImageState fat, std::optional<Message> note = std::nullopt)
      : fat_(std::move(fat)), note_(std::move(note)) {}

  const ImageState& fat() const { return fat_; }

  FileDamage walk(DirectoryId dir, const std::function<WalkStep(const FileEntry&)>& visit) const override;
  bool is_root(DirectoryId dir) const override;
  std::shared_ptr<const std::vector<std::uint32_t>> directory_units(DirectoryId dir) const override;
  std::uint32_t unit_count() const override;
  std::unique_ptr<FileRuns> file_runs(const FileEntry& file) const override;
  const Volume& volume() const override { return fat_.volume(); }
  GeometryReport geometry_report() const override;
  std::optional<Message> opening_note() const override { return note_; }

  // The entry as the interface gives it.
  FileEntry file_entry(const DirEntry& e) const;

 private:
  ImageState fat_;
  std::optional<Message> note_;
};

}  // namespace brv
