/*
 * Classifies host paths with stat, and expands wildcards through one shared glob wrapper, whose
 * matches are filtered down to regular files for image arguments.
 */
#include "host/file_search.h"

#include <glob.h>
#include <sys/stat.h>

namespace brv {
namespace {

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> run_glob(const std::string& pattern, int flags) {
  std::vector<std::string> out;
  glob_t g{};
  // Without GLOB_NOCHECK a pattern that matches nothing is a nonzero return, so it gives an empty
  // list like an error does.
  if (glob(pattern.c_str(), flags, nullptr, &g) == 0) {
    for (std::size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
  }
  globfree(&g);
  return out;
}

}  // namespace

std::vector<std::string> expand_image_argument(const std::string& argument) {
  // The literal name is tried before its wildcards, so an existing file named a[1].img is taken as
  // itself, not as a pattern for a1.img.
  if (is_regular_file(argument)) return {argument};
  if (argument.find_first_of("*?[") == std::string::npos) return {};
  std::vector<std::string> files;
  for (auto& path : run_glob(argument, 0))
    if (is_regular_file(path)) files.push_back(std::move(path));
  return files;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> glob_names(const std::string& pattern) { return run_glob(pattern, GLOB_MARK); }

}  // namespace brv
