/*
 * Turns the generic file-system calls into FAT terms: a directory id or data start is a cluster
 * number, and the FAT state held here answers for chains and geometry. Walks convert each slot's
 * entry on the way to the visitor, whose answer goes straight back to the walk.
 */
#include "image/fat_file_system.h"

#include <algorithm>

#include "image/cluster.h"
#include "image/dir_walk.h"
#include "image/fat_file_runs.h"

namespace brv {

static_assert(kRootDirectory.value == kRootCluster, "a FAT directory is named by its first cluster, the root by 0");

FileEntry FatFileSystem::file_entry(const DirEntry& e) const {
  FileEntry f;
  std::copy(e.bytes.begin(), e.bytes.end(), f.stored.begin());
  f.short_name = e.short_name;
  f.long_name = e.long_name;
  f.is_directory = e.is_directory();
  f.is_volume_label = e.is_volume();
  f.is_dot_entry = e.is_dot_entry();
  f.stamp = e.stamp;
  f.size = e.size;
  f.data_start = fat_.first_cluster(e);
  f.directory = DirectoryId{f.data_start};
  return f;
}

FileDamage FatFileSystem::walk(DirectoryId dir, const std::function<WalkStep(const FileEntry&)>& visit) const {
  // The converted entry is a temporary that lasts only for the visit, so a visitor must copy what
  // it keeps.
  return walk_directory(fat_, dir.value, [&](const DirEntry& e) { return visit(file_entry(e)); });
}

bool FatFileSystem::is_root(DirectoryId dir) const { return is_root_directory(dir.value); }

std::shared_ptr<const std::vector<std::uint32_t>> FatFileSystem::directory_units(DirectoryId dir) const {
  return fat_.directory_clusters(dir.value);
}

// Units are numbered as clusters are, so 0 and 1 count too: a highest cluster of 1222 gives 1223.
std::uint32_t FatFileSystem::unit_count() const { return fat_.highest_data_cluster() + 1; }

// The runs refer to this object's FAT state, so they must not outlive it.
std::unique_ptr<FileRuns> FatFileSystem::file_runs(const FileEntry& file) const {
  return std::make_unique<FatFileRuns>(fat_, fat_.file_chain(file.data_start, file.size), file.size);
}

GeometryReport FatFileSystem::geometry_report() const {
  const DiskGeometry& g = fat_.geometry();
  return {g.bytes_per_sector, g.sectors_per_cluster, g.reserved_sectors,
          g.fat_count,        g.sectors_per_fat,     g.root_entries};
}

}  // namespace brv
