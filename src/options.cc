#include "options.h"

#include <string_view>

namespace renumber {

Options parse_options(int argc, const char* const* argv) {
  Options o;
  bool help = false, version = false;
  auto bad = [&](std::string_view arg, bool operand) {
    if (o.action == Options::bad_usage) return;
    o.action = Options::bad_usage;
    o.bad = std::string(arg);
    o.bad_is_operand = operand;
  };
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (options_end || a.size() < 2 || a[0] != '-') {
      bad(a, true);
    } else if (a == "--") {
      options_end = true;
    } else if (a[1] == '-') {
      if (a == "--help")
        help = true;
      else if (a == "--version")
        version = true;
      else if (a == "--dry-run")
        o.dry_run = true;
      else if (a == "--undo")
        o.undo = true;
      else if (a == "--auto")
        o.auto_counts = true;
      else
        bad(a, false);
    } else {
      for (char c : a.substr(1)) {
        if (c == 'h')
          help = true;
        else if (c == 'n')
          o.dry_run = true;
        else if (c == 'u')
          o.undo = true;
        else if (c == 'a')
          o.auto_counts = true;
        else
          bad(std::string("-") + c, false);
      }
    }
  }
  if (o.action == Options::bad_usage) return o;
  if (help)
    o.action = Options::help;
  else if (version)
    o.action = Options::version;
  else if (o.auto_counts && o.undo)
    o.action = Options::auto_with_undo;
  return o;
}

}  // namespace renumber
