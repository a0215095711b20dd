#pragma once
#include <string_view>

#include "host/host_name.h"
#include "image/file_system.h"

namespace brv {

// Whether `pattern` (CP932, as typed text reaches the image) names an entry
// by its short name, given in the form the command compares (`short_form`),
// or by its long name in CP932. A long name with a character CP932 lacks has
// no such form: no typed text stands for that character, so the entry is
// named only by its short name.
bool entry_matches(const FileEntry& e, std::string_view short_form, std::string_view pattern);

// The name copy and -e give an entry: its short name in the form copy
// compares (ShortName::up_to_spaces) and its long name. host_entry_name
// of it is the host file name they write.
EntryName copy_name(const FileEntry& e);

}  // namespace brv
