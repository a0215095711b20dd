#include "disk/nfd.h"

namespace brv {

bool is_nfd(const ImageFile&) { return false; }

std::vector<DiskInImage> open_nfd(std::shared_ptr<const ImageFile>) { return {}; }

}  // namespace brv
