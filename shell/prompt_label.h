#pragma once
#include <string>
#include <vector>

#include "console/console.h"

namespace brv {

// The prompt: the image path as the host names it, a '\', then each
// directory entered inside the image (its Shift-JIS bytes) and a '\'.
// Keeping the names apart means `cd ..` drops exactly one, even one whose
// trail byte is 0x5C ('ソ' is 0x83 0x5C), and never cuts into the path.
class PromptLabel {
 public:
  void set_no_file();
  void set_image(std::string path);
  void enter(std::string name);
  void leave();
  bool has_image() const { return has_image_; }
  // "%s>" of the whole label.
  void print_prompt(Console& console) const;
  // The label as one byte string, for tests and messages.
  std::string text() const;

 private:
  bool has_image_ = false;
  std::string image_path_;
  std::vector<std::string> dirs_;
};

}  // namespace brv
