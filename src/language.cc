// Which language the texts are in, by gettext's rule.
#include "language.h"

#include <string_view>

namespace renumber {

namespace {

// ko of ko_KR.UTF-8@euro: what stands before the territory, the codeset and
// the modifier.
std::string_view language_part(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

}  // namespace

Language language_by_names(const Variables& variable) {
  std::string_view locale = "C";
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = variable(name);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  // gettext reads LANGUAGE only outside the C locale.
  if (locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.") return Language::korean;
  if (const char* list = variable("LANGUAGE")) {
    std::string_view rest = list;
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view language = language_part(rest.substr(0, colon));
      if (language == "ko") return Language::korean;
      if (language == "en") return Language::english;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return language_part(locale) == "ko" ? Language::korean : Language::english;
}

}  // namespace renumber
