#pragma once
#include <string>
#include <vector>

namespace brv {

// The regular files an image argument names, in order: the argument itself
// when it is one, else what glob(3) makes of its wildcards, sorted.
// Directories and other non-regular files are left out.
std::vector<std::string> expand_image_argument(const std::string& argument);

// Whether `path` names a directory (through symbolic links).
bool is_directory(const std::string& path);

// Whether `path` names anything at all (through symbolic links).
bool path_exists(const std::string& path);

// glob(3) of a pattern: every match, directories marked with a trailing '/'.
std::vector<std::string> glob_names(const std::string& pattern);

}  // namespace brv
