#pragma once
#include <string>
#include <string_view>

namespace brv {

// A name from the image as a host file name: UTF-8 on a UTF-8 system, the
// stored Shift-JIS bytes where the locale names Shift-JIS.
std::string host_file_name(std::string_view cp932, bool convert);

}  // namespace brv
