/*
 * Replaces only the tilde character, so the slash stays: with HOME as /h, ~/a becomes /h/a.
 */
#include "host/home_path.h"

#include <cstdlib>

namespace brv {

std::string expand_home(const std::string& typed) {
  if (typed != "~" && !typed.starts_with("~/")) return typed;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return typed;
  return home + typed.substr(1);
}

}  // namespace brv
