// Which language the texts are in, as gettext would pick it from the
// environment's variables, and what the program does where they name none.
#pragma once

#include <functional>
#include <optional>

#include "texts.h"

namespace renumber {

// What an environment variable holds, as getenv gives it: nullptr if unset.
using Variables = std::function<const char*(const char* name)>;

// The locale is named by LC_ALL, else LC_MESSAGES, else LANG, installed or
// not; a variable set but empty counts as unset. Where it names a language,
// the first ko or en entry of LANGUAGE decides, and without one the locale's
// own language: ko is Korean, every other English. None, C, C.<anything>
// and POSIX name no language, and gettext then reads no LANGUAGE: a person
// at a terminal (`at_terminal`: stdin, stdout or stderr is one) gets
// English, which every terminal shows; anywhere else the texts stay Korean,
// byte for byte as they have always been.
Language language_by_names(const Variables& variable, bool at_terminal);

// Whether LC_ALL, LC_MESSAGES or LANG is set and not empty.
bool names_a_locale(const Variables& variable);

// The first ko or en entry of LANGUAGE's list, if it has one.
std::optional<Language> listed_language(const Variables& variable);

}  // namespace renumber
