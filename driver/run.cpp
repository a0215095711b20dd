#include "driver/run.h"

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
                std::vector<std::string> (*expand)(const std::string&), MissingReporter report_missing) {
  print_banner(console);
  const Options options = parse_options(args);
  if (options.opt_help || options.image_arguments.empty()) {
    print_usage(console);
    return options.opt_help ? kExitOk : kExitUsage;
  }

  Session session(options, console, host);
  bool missing = false;
  for (const auto& argument : options.image_arguments) {
    const auto files = expand(argument);
    if (files.empty()) {
      missing = true;
      report_missing(argument);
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

}  // namespace brv
