#include "disk/d88.h"

namespace brv {

bool is_d88(const ImageFile&) { return false; }

std::vector<DiskInImage> open_d88(std::shared_ptr<const ImageFile>) { return {}; }

}  // namespace brv
