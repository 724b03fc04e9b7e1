// Which language the texts are in, by gettext's rule.
#include "language.h"

#include <string_view>

namespace renumber {

namespace {

// ko of ko_KR.UTF-8@euro: what stands before the territory, the codeset and
// the modifier.
std::string_view language_part(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

// The locale that LC_ALL, LC_MESSAGES or LANG names, the first set and not
// empty; "" for none.
std::string_view locale_named(const Variables& variable) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = variable(name);
    if (v && *v) return v;
  }
  return {};
}

}  // namespace

bool names_a_locale(const Variables& variable) { return !locale_named(variable).empty(); }

std::optional<Language> listed_language(const Variables& variable) {
  const char* list = variable("LANGUAGE");
  if (!list) return std::nullopt;
  std::string_view rest = list;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view language = language_part(rest.substr(0, colon));
    if (language == "ko") return Language::korean;
    if (language == "en") return Language::english;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

Language language_by_names(const Variables& variable, bool at_terminal) {
  const std::string_view locale = locale_named(variable);
  // gettext reads LANGUAGE only outside the C locale.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.")
    return at_terminal ? Language::english : Language::korean;
  if (const std::optional<Language> listed = listed_language(variable)) return *listed;
  return language_part(locale) == "ko" ? Language::korean : Language::english;
}

}  // namespace renumber
