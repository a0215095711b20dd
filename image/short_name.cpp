/*
 * Joins the name and extension fields into one string in three forms, which part ways at inner
 * spaces: a name field "A B" gives "A" when cut at the first space, but "A B" when only trailing
 * spaces go.
 */
#include "image/short_name.h"

#include <string_view>

namespace brv {
namespace {

std::string_view up_to_space(std::string_view field) { return field.substr(0, field.find(' ')); }

std::string_view trimmed(std::string_view field) {
  // A blank field finds no last character and becomes empty.
  const std::size_t last = field.find_last_not_of(' ');
  return field.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace

std::string ShortName::up_to_spaces_with_dot() const {
  std::string out(up_to_space(name));
  out.push_back('.');
  out.append(up_to_space(extension));
  return out;
}

std::string ShortName::up_to_spaces() const {
  std::string out(up_to_space(name));
  if (!extension.empty() && extension[0] != ' ') {
    out.push_back('.');
    out.append(up_to_space(extension));
  }
  return out;
}

std::string ShortName::without_trailing_spaces() const {
  std::string out(trimmed(name));
  const std::string_view ext = trimmed(extension);
  if (!ext.empty()) {
    out.push_back('.');
    out.append(ext);
  }
  return out;
}

}  // namespace brv
