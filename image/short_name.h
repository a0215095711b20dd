#pragma once
#include <string>

namespace brv {

// An entry's short name as its directory stores it: a name field and an
// extension field, each padded with spaces to its width (8 and 3 on FAT).
// The commands compare and show it in three forms, which differ in where a
// field ends and in when the dot stands.
struct ShortName {
  std::string name;
  std::string extension;

  // Each field up to its first space, joined by a dot even when the
  // extension is blank (MAKEFILE.): the form cat and type compare and head
  // a file with.
  std::string up_to_spaces_with_dot() const;
  // Each field up to its first space, with a dot only when the extension
  // does not start with a space: the form copy compares and names the host
  // file by.
  std::string up_to_spaces() const;
  // Each field without its trailing spaces, with a dot only when something
  // of the extension is left: a directory's name in the prompt.
  std::string without_trailing_spaces() const;
};

}  // namespace brv
