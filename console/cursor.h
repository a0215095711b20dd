#pragma once
#include "console/console.h"

namespace brv {

// Hides the terminal's cursor while it lives, when standard output is a
// terminal; an interrupted run shows it again too.
class HiddenCursor {
 public:
  explicit HiddenCursor(Console& console);
  ~HiddenCursor();
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  Console& console_;
  bool hidden_;
};

}  // namespace brv
