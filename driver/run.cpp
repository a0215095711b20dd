#include "driver/run.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "driver/banner.h"
#include "driver/options.h"
#include "host/interrupt.h"
#include "shell/run_image.h"

namespace brv {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace

int run_program(const std::vector<std::string>& args, Console& console, Host& host,
                const ProgramServices& services) {
  print_banner(console);
  const Options options = parse_options(args);
  if (options.opt_help || options.image_arguments.empty()) {
    print_usage(console);
    return options.opt_help ? kExitOk : kExitUsage;
  }

  if (options.opt_extract) {
    for (const auto& argument : options.image_arguments) {
      if (!services.is_directory(argument)) continue;
      services.report("brv: " + argument + " is a directory; give the destination of -e as -e" + argument + "\n");
      return kExitUsage;
    }
  }

  Session session(options, console, host);
  bool missing = false;
  for (const auto& argument : options.image_arguments) {
    const auto files = services.expand(argument);
    if (files.empty()) {
      missing = true;
      services.report("brv: " + argument + ": no such image file\n");
      continue;
    }
    for (const auto& path : files) {
      console.print("\nbrv : ");
      console.print_host(path);
      console.print("\n\n");
      if (run_image(session, path) == RunOutcome::ended) return kExitOk;
      if (interrupting_signal() != 0) return kExitFailure;
    }
  }
  if (missing) return kExitFailure;
  if (options.opt_extract && session.had_failure) return kExitFailure;
  return kExitOk;
}

int status_after_output(int status, int write_error, int signal, const ErrorReporter& report) {
  if (write_error == 0 || (write_error == EPIPE && signal == SIGPIPE)) return status;
  report(std::string("brv: can't write standard output: ") + std::strerror(write_error) + "\n");
  return status == kExitOk ? kExitFailure : status;
}

}  // namespace brv
