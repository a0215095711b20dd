#include "disk/dcu.h"

#include <string_view>

#include "disk/linear_disk.h"
#include "match/match_pattern.h"

namespace brv {
namespace {

// The header's media byte and track map are not read: every track is taken
// as stored, in order, in 2HD's 1024-byte sectors.
constexpr std::uint32_t kDcuSectorSize = 1024;

}  // namespace

bool path_is_dcu(const std::string& path, bool force_dcu) {
  if (force_dcu) return true;
  if (path.size() < 3) return false;
  const std::string_view tail = std::string_view(path).substr(path.size() - 3);
  return match_pattern(tail, "dcp") || match_pattern(tail, "dcu");
}

bool is_dcu(const ImageFile&) { return false; }

std::shared_ptr<const Disk> open_dcu(std::shared_ptr<const ImageFile> file) {
  return std::make_shared<LinearDisk>(std::move(file), kDcuHeaderSize, kDcuSectorSize);
}

}  // namespace brv
