#pragma once
#include <string>

namespace brv {

// A host path typed at the prompt, with "~" alone or a leading "~/" standing
// for $HOME. Anything else ("~user", "a/~"), and any text when HOME is unset
// or empty, stays as typed.
std::string expand_home(const std::string& typed);

}  // namespace brv
