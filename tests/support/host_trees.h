#pragma once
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

// Every file and directory below `root`, by its path there.
std::map<std::string, TreeEntry> tree_of(const std::string& root);

// Runs an mtools command (mcopy, mmd, ...) with mtools' checks off and the
// clock in UTC, in the locale `locale` (which decides how host names become
// long names); its status. `dir` holds mtools' empty configuration file.
int run_mtools(const std::string& command, const std::vector<std::string>& args, const std::string& dir,
               const std::string& locale = "C");
inline int run_mcopy(const std::vector<std::string>& args, const std::string& dir, const std::string& locale = "C") {
  return run_mtools("mcopy", args, dir, locale);
}

}  // namespace brv::testing
