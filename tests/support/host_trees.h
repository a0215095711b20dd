#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace brv::testing {

// One file or directory of a host tree, as a copy must make it.
struct TreeEntry {
  std::string bytes;  // empty for a directory
  bool directory;
  std::time_t mtime;
  bool operator==(const TreeEntry&) const = default;
};

// Whether mtools and dosfstools are installed, for the tests that build
// volumes with mkfs.fat and read them back with mcopy.
bool have_mtools();
// Sets a host file's access and modification time.
void set_mtime(const std::string& path, std::time_t t);

// Every file and directory below `root`, by its path there.
std::map<std::string, TreeEntry> tree_of(const std::string& root);

// Runs an mtools command (mcopy, mmd, ...) with mtools' checks off and the
// clock in UTC, in the locale `locale` (which decides how host names become
// long names); its status. `dir` holds mtools' empty configuration file.
// One container around a raw disk, and the line that should name it after
// the geometry report.
struct ContainerRow {
  std::string name;
  std::vector<std::uint8_t> image;
  std::string description;
};

// `brv -e` of each row's image gives the tree (names, bytes, times) that
// `brv -e` of the raw disk gives, and names its container in English.
void expect_extracts_as_the_raw_disk(const std::vector<std::uint8_t>& raw, const std::vector<ContainerRow>& rows);

int run_mtools(const std::string& command, const std::vector<std::string>& args, const std::string& dir,
               const std::string& locale = "C");
inline int run_mcopy(const std::vector<std::string>& args, const std::string& dir, const std::string& locale = "C") {
  return run_mtools("mcopy", args, dir, locale);
}

}  // namespace brv::testing
