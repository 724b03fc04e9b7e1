#include "options.h"

#include <string_view>

namespace renumber {

namespace {

// The bytes of the character that starts at `i`: one, or a UTF-8 lead byte
// and the continuation bytes after it, so that an unknown option such as
// -é is named whole.
std::size_t character_length(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  if (static_cast<unsigned char>(s[i]) >= 0xC0)
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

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
      else if (a == "--quiet")
        o.quiet = true;
      else if (a == "--auto")
        o.auto_counts = true;
      else
        bad(a, false);
    } else {
      for (std::size_t i = 1; i < a.size(); ++i) {
        const char c = a[i];
        if (c == 'h')
          help = true;
        else if (c == 'n')
          o.dry_run = true;
        else if (c == 'q')
          o.quiet = true;
        else if (c == 'u')
          o.undo = true;
        else if (c == 'a')
          o.auto_counts = true;
        else
          bad(std::string("-") + std::string(a.substr(i, character_length(a, i))), false);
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

std::string quoted(std::string_view arg) {
  static const char hex[] = "0123456789abcdef";
  std::string q = "'";
  for (char ch : arg) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\'' || c == '\\') {
      q += '\\';
      q += ch;
    } else if (c >= 0x20 && c < 0x7F) {
      q += ch;
    } else {
      q += "\\x";
      q += hex[c >> 4];
      q += hex[c & 0xF];
    }
  }
  return q + "'";
}

}  // namespace renumber
