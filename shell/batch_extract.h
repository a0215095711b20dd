#pragma once
#include <string>

#include "shell/session.h"

namespace brv {

// The host directory prefix for a destination as typed: "./" when there is
// none, the text itself when it ends in '/', else the text and a '/'.
std::string destination_prefix(const std::string& destination);

// Copies `pattern` of an image directory to the destination prefix, with the
// cursor hidden; a failure to write is remembered in the session.
void copy_out(Session& session, std::string_view pattern, DirectoryId dir, const std::string& prefix);

// -e: the whole image, from its root, to the -e destination (in its
// sub-directory `volume_directory`, "N" for volume N of several, or
// straight into it when empty); then close it.
void batch_extract(Session& session, const std::string& volume_directory = "");

}  // namespace brv
