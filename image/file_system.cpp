/*
 * Opens a volume through the FAT reader and hands it on as the generic interface, passing a
 * refusal through unchanged.
 */
#include "image/file_system.h"

#include "image/open_fat_volume.h"

namespace brv {

Result<std::unique_ptr<FileSystem>> open_file_system(Volume volume, bool force_2hd) {
  Result<FatFileSystem> fat = open_fat_volume(std::move(volume), force_2hd);
  if (!fat) return fat.error();
  return std::unique_ptr<FileSystem>(std::make_unique<FatFileSystem>(std::move(*fat)));
}

bool holds_boot_sector(const Volume& volume) { return holds_fat_volume(volume); }

}  // namespace brv
