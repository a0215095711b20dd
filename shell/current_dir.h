#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "image/file_system.h"

namespace brv {

// Where the prompt stands: the image, and the directories entered inside it,
// each with its identity in the file system and its stored name. The last one is the
// directory the commands read, and the names make the prompt, so the two
// never disagree. Keeping the names apart means leaving drops exactly one,
// even one whose trail byte is 0x5C ('ソ' is 0x83 0x5C), and never cuts
// into the image path.
class CurrentDirectory {
 public:
  CurrentDirectory() { set_no_file(); }
  void set_no_file();
  // The root of a newly opened image.
  void set_image(std::string path);
  void enter(DirectoryId dir, std::string name);
  // Back to the directory entered before the last one, by the record kept
  // here, not by any ".." entry of the image; at the root, nothing.
  void leave();
  DirectoryId directory() const { return levels_.back().dir; }
  // The image as the host names it; empty when none is open.
  const std::string& image_path() const { return image_path_; }

  // The prompt: "no file>", or the image path as the host names it, a '\',
  // then each name entered (its Shift-JIS bytes) and a '\', then '>'.
  void print_prompt(Console& console) const;

 private:
  struct Level {
    DirectoryId dir;
    std::string name;
  };
  bool has_image_ = false;
  std::string image_path_;
  std::vector<Level> levels_;  // the root first, with no name of its own
};

}  // namespace brv
