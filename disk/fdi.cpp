#include "disk/fdi.h"

namespace brv {

bool is_fdi(const ImageFile&) { return false; }

std::vector<DiskInImage> open_fdi(std::shared_ptr<const ImageFile>) { return {}; }

}  // namespace brv
