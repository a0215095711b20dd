#pragma once
#include <memory>
#include <string>

#include "host/host_tree.h"
#include "host/open_images.h"

namespace brv {

// The destination of a copy on the host. Everything below it is made
// relative to an open directory handle, and a symbolic link in the way of a
// name is never followed. The destination itself (which may be a link) is
// made, with its parents, only when the first name is written into it.
// A file that stands under a name is replaced by a new one, or kept, as
// `existing` says; a name that is one of `images` is never written.
std::unique_ptr<HostDir> open_posix_destination(const std::string& prefix, bool convert_names,
                                                Existing existing = Existing::replace,
                                                std::shared_ptr<const OpenImages> images = nullptr);

}  // namespace brv
