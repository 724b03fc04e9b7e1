// Which language the texts are in, as gettext would pick it from the
// environment's variables.
#pragma once

#include <functional>

#include "texts.h"

namespace renumber {

// What an environment variable holds, as getenv gives it: nullptr if unset.
using Variables = std::function<const char*(const char* name)>;

// The locale is named by LC_ALL, else LC_MESSAGES, else LANG, installed or
// not; none, C, C.<anything> and POSIX keep the texts Korean, as they have
// always been. Otherwise the first ko or en entry of LANGUAGE decides, and
// without one the locale's own language: ko is Korean, every other English.
Language language_by_names(const Variables& variable);

}  // namespace renumber
