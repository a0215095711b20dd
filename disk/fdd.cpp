#include "disk/fdd.h"

namespace brv {

bool is_fdd(const ImageFile&) { return false; }

std::vector<DiskInImage> open_fdd(std::shared_ptr<const ImageFile>) { return {}; }

}  // namespace brv
