/*
 * Takes a run from its arguments to its exit status. run_program turns away unusable arguments
 * first, then run_images hands each image to run_image under one Session, which gathers the copy
 * counts and failures of all of them. RunRecord carries these to status_after_images.
 * status_after_output is for the caller, once output has been flushed.
 */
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

enum class BatchEnd { last_image, ended, interrupted };

// One run_image per image file of every argument, in order, until `end` or
// an interruption. Every argument is expanded first and each image it names
// protected, so that no copy from an image before it can write over it.
BatchEnd run_images(Session& session, const std::vector<std::string>& arguments, const ProgramServices& services,
                    RunRecord& record) {
  Console& console = session.console;
  std::vector<std::vector<std::string>> expanded;
  for (const auto& argument : arguments) {
    expanded.push_back(services.expand(argument));
    for (const auto& path : expanded.back()) session.host.protect(path);
  }
  // Goes by index because expanded[i] holds the paths of arguments[i].
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (expanded[i].empty()) {
      record.missing = true;
      // Only the argument itself is looked up: a pattern whose matches are
      // all directories still names no image file.
      const char* what = services.exists(argument) ? ": not a regular file\n" : ": no such image file\n";
      services.report("brv: " + argument + what);
      // A missing argument doesn't stop the others; it only turns the status after the last image
      // into 1.
      continue;
    }
    for (const auto& path : expanded[i]) {
      print_image_heading(console, path);
      if (run_image(session, path) == RunOutcome::ended) return BatchEnd::ended;
      if (interrupting_signal() != 0) return BatchEnd::interrupted;
    }
  }
  return BatchEnd::last_image;
}

}  // namespace

int run_program(const std::vector<std::string>& args, Console& console, Host& host, const ProgramServices& services) {
  const Options options = parse_options(args);
  // Checked before the banner, so standard output stays empty.
  if (!options.unknown_long_option.empty()) {
    services.report("brv: unknown option '" + options.unknown_long_option + "'; see brv --help\n");
    return kExitUsage;
  }
  if (options.opt_version) {
    console.print("brv " BRV_VERSION "\n");
    return kExitOk;
  }
  print_banner(console);
  // Both cases print the usage, but "brv -h" was asked for and gives 0, while "brv" alone gives 2.
  if (options.opt_help || options.image_arguments.empty()) {
    print_usage(console);
    return options.opt_help ? kExitOk : kExitUsage;
  }

  // "-e out a.img" parses as an empty destination and two images, "out" and "a.img". If "out" is a
  // directory, the run stops here and the message suggests "-eout".
  if (options.opt_extract) {
    for (const auto& argument : options.image_arguments) {
      if (!services.is_directory(argument)) continue;
      services.report("brv: " + argument + " is a directory; give the destination of -e as -e" + argument + "\n");
      return kExitUsage;
    }
  }

  Session session(options, console, host);
  RunRecord record;
  const BatchEnd end = run_images(session, options.image_arguments, services, record);
  if (options.opt_extract) {
    // What went to standard output comes before the summary.
    console.finish();
    services.report(extract_summary(session.copies));
  }
  // An ended run gives 0 without consulting the record, even if an earlier argument was missing.
  if (end == BatchEnd::ended) return kExitOk;
  if (end == BatchEnd::interrupted) return kExitFailure;
  record.had_failure = session.had_failure;
  record.copies_reported = session.copies.reported;
  return status_after_images(options.opt_extract, record);
}

int status_after_images(bool extract, const RunRecord& record) {
  if (record.missing) return kExitFailure;
  // Without -e these two flags are ignored, so an image that failed to open still leaves 0.
  if (extract && (record.had_failure || record.copies_reported)) return kExitFailure;
  return kExitOk;
}

std::string extract_summary(const CopyRecord& copies) {
  return format_text("brv: %llu files copied, %llu damaged, %llu not copied\n",
                     static_cast<unsigned long long>(copies.copied), static_cast<unsigned long long>(copies.damaged),
                     static_cast<unsigned long long>(copies.not_copied));
}

int status_after_output(int status, int write_error, int signal, const ErrorReporter& report) {
  if (write_error == 0 || (write_error == EPIPE && signal == SIGPIPE)) return status;
  report(std::string("brv: can't write standard output: ") + std::strerror(write_error) + "\n");
  // Only 0 is replaced; a usage status of 2 stays 2.
  return status == kExitOk ? kExitFailure : status;
}

}  // namespace brv
