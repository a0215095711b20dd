#pragma once
#include <string_view>

#include "console/console.h"
#include "shell/session.h"

namespace brv {

// What Tab completes, from the session: at the prompt, the command words;
// after `cd `, the sub-directories of the current directory; after `cat `,
// `type ` and `copy `, its files and directories; after copy's first word,
// and in answer to open's question, host paths. A name of the image is
// offered in the terminal's codeset in the form the command compares (its
// long name too, where it has one that can be typed), and only where the
// matcher of the commands takes the typed text, with a '*' after it, for it.
class ShellCompleter : public LineCompleter {
 public:
  enum class Place { prompt, host_path };
  ShellCompleter(Session& session, Place place) : session_(session), place_(place) {}
  Completion complete(std::string_view before) override;

 private:
  Session& session_;
  Place place_;
};

}  // namespace brv
