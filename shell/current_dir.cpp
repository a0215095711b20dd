/*
 * Keeps the directories entered in the image as a stack and prints them as the prompt.
 */
#include "shell/current_dir.h"

namespace brv {

void CurrentDirectory::set_no_file() {
  has_image_ = false;
  image_path_.clear();
  // One level is always left, so directory() can call back() unchecked; leave() keeps to this too.
  levels_.assign(1, Level{kRootDirectory, {}});
}

void CurrentDirectory::set_image(std::string path) {
  set_no_file();
  has_image_ = true;
  image_path_ = std::move(path);
}

void CurrentDirectory::enter(DirectoryId dir, std::string name) { levels_.push_back(Level{dir, std::move(name)}); }

void CurrentDirectory::leave() {
  if (levels_.size() > 1) levels_.pop_back();
}

void CurrentDirectory::print_prompt(Console& console) const {
  if (!has_image_) {
    console.print("no file>");
    return;
  }
  console.print_host_name(image_path_);
  console.print("\\");
  // Starts at 1 because the root's '\' is already printed.
  for (std::size_t i = 1; i < levels_.size(); ++i) {
    console.print_name(levels_[i].name);
    console.print("\\");
  }
  console.print(">");
}

}  // namespace brv
