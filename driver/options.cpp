/*
 * Fills an Options from the command line with one pass per option, starting after argument 0.
 * Different options may therefore stand in any order, before or after the image names. When one is
 * repeated, the last -e or -p counts, but the first unknown long option is kept.
 */
#include "driver/options.h"

#include "match/match_pattern.h"

namespace brv {
namespace {

// The N of -pN: digits only, from 1; anything else is 0, no choice.
std::size_t volume_number(const std::string& digits) {
  // Six digits keep n at 999999 or less, so the sum below can't overflow.
  if (digits.empty() || digits.size() > 6) return 0;
  std::size_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (match_pattern(args[i], "-h")) o.opt_help = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (match_pattern(args[i], "-e*")) {
      o.opt_extract = true;
      // "-eout" gives "out"; a bare "-e" gives an empty destination.
      o.extract_dest = args[i].substr(2);
    }
  }
  for (std::size_t i = 1; i < args.size(); ++i)
    if (match_pattern(args[i], "-2")) o.opt_force_2hd = true;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (match_pattern(args[i], "-d")) o.opt_force_dcu = true;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (match_pattern(args[i], "-n")) o.opt_never_overwrite = true;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (match_pattern(args[i], "-p*")) o.opt_volume = volume_number(args[i].substr(2));
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A bare "--" is passed over here, and the pass below doesn't take it for an image either.
    if (a.size() <= 2 || a.compare(0, 2, "--") != 0) continue;
    if (a == "--help") {
      o.opt_help = true;
    } else if (a == "--version") {
      o.opt_version = true;
    } else if (o.unknown_long_option.empty()) {
      o.unknown_long_option = a;
    }
  }
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i].empty() || args[i][0] != '-') o.image_arguments.push_back(args[i]);
  return o;
}

}  // namespace brv
