/*
 * Builds the prompt's label from a host path and a stack of entered names; both setters empty the
 * stack, so no name carries over to another image.
 */
#include "shell/prompt_label.h"

namespace brv {

void PromptLabel::set_no_file() {
  has_image_ = false;
  image_path_.clear();
  dirs_.clear();
}

void PromptLabel::set_image(std::string path) {
  has_image_ = true;
  image_path_ = std::move(path);
  dirs_.clear();
}

void PromptLabel::enter(std::string name) { dirs_.push_back(std::move(name)); }

void PromptLabel::leave() {
  // At the image's root the stack is empty, and pop_back() on it would be undefined.
  if (!dirs_.empty()) dirs_.pop_back();
}

void PromptLabel::print_prompt(Console& console) const {
  if (!has_image_) {
    console.print("no file>");
    return;
  }
  console.print_host(image_path_);
  console.print("\\");
  for (const auto& d : dirs_) {
    console.print(d);
    console.print("\\");
  }
  console.print(">");
}

std::string PromptLabel::text() const {
  if (!has_image_) return "no file";
  std::string t = image_path_ + "\\";
  for (const auto& d : dirs_) t += d + "\\";
  return t;
}

}  // namespace brv
