#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace brv {

// Every note and refusal that a layer below the shell can give, as a kind;
// its words, English and Japanese, are made in console/texts only. Each
// kind says which of a Message's fields its words use.
enum class MessageId : std::uint16_t {
  none,
  // A host call failed: `error` is its errno.
  host_error,
  // host/: why a name on the host was not made or a file not opened, beside
  // host_error. `error` is 0 unless said.
  host_not_a_directory,  // something that is not a directory stands where one goes; ENOTDIR where it was asked
  host_symlink,          // a symbolic link stands in the way; it is never followed
  host_not_regular,      // a FIFO, device or socket stands where a file goes, or is the file asked for
  host_open_image,       // the name is an image file this run reads
  host_exists,           // a file stands there, and existing files are kept
};

// A note or a refusal as a value: its kind, the errno where the host gave
// one, and the fields its words name. `subject` is text the message quotes
// as given (a container's name, a system's name); it is never translated.
struct Message {
  MessageId id = MessageId::none;
  int error = 0;
  std::array<std::uint64_t, 4> numbers{};
  std::string subject;
};

}  // namespace brv
