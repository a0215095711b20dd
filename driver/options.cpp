#include "driver/options.h"

#include "match/match_pattern.h"

namespace brv {

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (match_pattern(args[i], "-h")) o.opt_help = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (match_pattern(args[i], "-e*")) {
      o.opt_extract = true;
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
    if (args[i].empty() || args[i][0] != '-') o.image_arguments.push_back(args[i]);
  return o;
}

}  // namespace brv
