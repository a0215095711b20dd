#pragma once
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace brv::testing {

// A file or directory on the host, as the interop tests compare them.
struct TreeEntry {
  std::string bytes;  // empty for a directory
  bool directory;
  std::time_t mtime;
  bool operator==(const TreeEntry&) const = default;
};

// Every file and directory below `root`, by its path there.
std::map<std::string, TreeEntry> tree_of(const std::string& root);

// Runs an mtools command (mcopy, mmd, ...) with mtools' checks off, the
// clock in UTC and an empty configuration kept in `dir`; its status.
int run_mtools(const std::string& command, const std::vector<std::string>& args, const std::string& dir);
inline int run_mcopy(const std::vector<std::string>& args, const std::string& dir) {
  return run_mtools("mcopy", args, dir);
}

}  // namespace brv::testing
