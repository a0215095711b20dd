#include "host/host_name.h"

#include "console/codec.h"

namespace brv {

std::string host_file_name(std::string_view cp932, bool convert) {
  return convert ? cp932_to_utf8(cp932) : std::string(cp932);
}

}  // namespace brv
