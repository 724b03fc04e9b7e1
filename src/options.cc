// The command line, read by hand: whole option names only, ASCII only, and
// one operand.
#include "options.h"

#include <array>
#include <string>
#include <string_view>

#include "names.h"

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

// The command line as it is read: the options so far, and the first
// argument that made the usage bad.
class OptionParser {
 public:
  void bad(std::string_view arg, bool operand) {
    if (o_.action == Options::bad_usage) return;
    o_.action = Options::bad_usage;
    o_.bad_argument = std::string(arg);
    o_.bad_is_operand = operand;
  }

  // The folder, the first time; any operand after it makes the usage bad.
  void operand(std::string_view a) {
    if (!o_.operands.empty()) bad(a, true);
    o_.operands.emplace_back(a);
  }

  // "--name", the whole word and nothing shorter.
  void long_option(std::string_view a) {
    for (const Flag& f : flags())
      if (a.substr(2) == f.name) {
        *f.set = true;
        return;
      }
    bad(a, false);
  }

  // "-xyz": each letter an option of its own.
  void short_options(std::string_view a) {
    for (std::size_t i = 1; i < a.size(); ++i) {
      bool known = false;
      for (const Flag& f : flags())
        if (f.letter != '\0' && a[i] == f.letter) *f.set = known = true;
      if (!known) bad(std::string("-") + std::string(a.substr(i, character_length(a, i))), false);
    }
  }

  // Decides the action: a bad usage wins over help, help over the version,
  // and either of them over a check or a run.
  Options result() const {
    Options o = o_;
    if (o.action == Options::bad_usage) return o;
    if (help_)
      o.action = Options::help;
    else if (version_)
      o.action = Options::version;
    else if (o.check && (o.dry_run || o.undo || o.auto_counts || o.verbose))
      o.action = Options::check_with_other;
    else if (o.check)
      o.action = Options::check_series;
    else if (o.auto_counts && o.undo)
      o.action = Options::auto_with_undo;
    return o;
  }

 private:
  // Every option, once: its letter ('\0' for none), its long name, and
  // what it turns on.
  struct Flag {
    char letter;
    std::string_view name;
    bool* set;
  };
  std::array<Flag, 8> flags() {
    return {{{'h', "help", &help_},
             {'\0', "version", &version_},
             {'n', "dry-run", &o_.dry_run},
             {'q', "quiet", &o_.quiet},
             {'u', "undo", &o_.undo},
             {'a', "auto", &o_.auto_counts},
             {'c', "check", &o_.check},
             {'v', "verbose", &o_.verbose}}};
  }

  Options o_;
  bool help_ = false, version_ = false;
};

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  OptionParser r;
  bool options_end = false;
  for (std::string_view a : args) {
    if (options_end || a.size() < 2 || a[0] != '-')
      r.operand(a);
    else if (a == "--")
      options_end = true;
    else if (a[1] == '-')
      r.long_option(a);
    else
      r.short_options(a);
  }
  return r.result();
}

std::string quoted(std::string_view arg) {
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
      q += kHexDigits[c >> 4];
      q += kHexDigits[c & 0xF];
    }
  }
  return q + "'";
}

namespace {

// What a terminal draws as nothing, or lets turn the text around it: the C1
// controls, the soft hyphen, the zero-width and direction marks, the line
// and paragraph separators, and the byte order mark.
bool hides_or_turns(char32_t c) {
  return c < 0xA0 || c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

// The bytes of the well-formed UTF-8 character at `i` that is shown as
// itself, or 0: a cut, overlong or surrogate sequence, or one that
// hides_or_turns(), is not.
std::size_t shown_character(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (n == 0 || s.size() - i < n) return 0;
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || hides_or_turns(c)) return 0;
  return n;
}

}  // namespace

std::string quoted_name(std::string_view name, TextForm form) {
  if (form.language != Language::korean || form.encoding != Encoding::utf8) return quoted(name);
  std::string q = "'";
  std::size_t plain = 0;  // where the bytes not yet quoted start
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = static_cast<unsigned char>(name[i]) < 0x80 ? 0 : shown_character(name, i);
    if (n == 0) {
      ++i;
      continue;
    }
    q += quoted(name.substr(plain, i - plain)).substr(1);
    q.pop_back();
    q.append(name.substr(i, n));
    i += n;
    plain = i;
  }
  q += quoted(name.substr(plain)).substr(1);
  return q;
}

}  // namespace renumber
