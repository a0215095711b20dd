#include "disk/dim.h"

namespace brv {

bool is_dim(const ImageFile&) { return false; }

std::vector<DiskInImage> open_dim(std::shared_ptr<const ImageFile>) { return {}; }

}  // namespace brv
