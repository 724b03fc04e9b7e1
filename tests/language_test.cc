/*
 * One table of made-up environments checks which language the program picks, leaving the real
 * environment of the test process alone. Each row is a complete set of variables, which pick()
 * serves to language_by_names() through a lookup function in place of getenv().
 */
#include "language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using renumber::Language;

// The language an environment of these variables (nullptr: unset) picks.
Language pick(const std::map<std::string, const char*>& set) {
  // A name missing from the map gives nullptr, as getenv() does for an unset variable, while ""
  // stays a variable that is set but empty; the rows rely on that difference.
  return renumber::language_by_names([&](const char* name) -> const char* {
    auto it = set.find(name);
    return it == set.end() ? nullptr : it->second;
  });
}

// The locale is settled first, and C, POSIX or no locale at all means Korean whatever LANGUAGE
// says. Otherwise LANGUAGE is read from the left: "fr:de_DE:ko_KR:en" passes over two entries and
// stops at ko_KR, giving Korean although LANG is English. With no ko or en entry the locale
// decides.
TEST(Language, FollowsGettextsRule) {
  const Language ko = Language::korean, en = Language::english;
  struct Row {
    const char* name;
    std::map<std::string, const char*> set;
    Language want;
  } rows[] = {
      {"nothing set", {}, ko},
      {"all empty", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, ko},
      {"C", {{"LANG", "C"}}, ko},
      {"POSIX", {{"LC_ALL", "POSIX"}}, ko},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, ko},
      {"Korean", {{"LANG", "ko_KR.UTF-8"}}, ko},
      {"Korean, EUC-KR", {{"LANG", "ko_KR.EUC-KR"}}, ko},
      {"English", {{"LANG", "en_US.UTF-8"}}, en},
      {"French, not installed", {{"LANG", "fr_FR.UTF-8"}}, en},
      {"a bare language", {{"LANG", "de"}}, en},
      {"a name with ko in it", {{"LANG", "kok_IN"}}, en},
      {"a modifier", {{"LANG", "ko@euro"}}, ko},
      // LC_ALL before LC_MESSAGES before LANG; an empty one is skipped.
      {"LC_ALL first",
       {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ko_KR.UTF-8"}, {"LANG", "ko_KR.UTF-8"}},
       en},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "ko_KR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, ko},
      {"empty LC_ALL skipped", {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, en},
      {"C in LC_ALL wins", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, ko},
      // LANGUAGE, outside the C locale only: its first ko or en entry.
      {"LANGUAGE=ko under English", {{"LANGUAGE", "ko"}, {"LANG", "en_US.UTF-8"}}, ko},
      {"LANGUAGE=en under Korean", {{"LANGUAGE", "en"}, {"LANG", "ko_KR.UTF-8"}}, en},
      {"LANGUAGE=en under C", {{"LANGUAGE", "en"}, {"LC_ALL", "C"}}, ko},
      {"LANGUAGE=en, nothing else", {{"LANGUAGE", "en"}}, ko},
      {"LANGUAGE=en under C.UTF-8", {{"LANGUAGE", "en_US:en"}, {"LANG", "C.UTF-8"}}, ko},
      {"first ko or en entry", {{"LANGUAGE", "fr:de_DE:ko_KR:en"}, {"LANG", "en_US.UTF-8"}}, ko},
      {"entry with a region", {{"LANGUAGE", "en_GB"}, {"LANG", "ko_KR.UTF-8"}}, en},
      {"no ko or en entry", {{"LANGUAGE", "fr:de"}, {"LANG", "ko_KR.UTF-8"}}, ko},
      {"empty entries", {{"LANGUAGE", "::en:"}, {"LANG", "ko_KR.UTF-8"}}, en},
      {"empty LANGUAGE", {{"LANGUAGE", ""}, {"LANG", "ko_KR.UTF-8"}}, ko},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's name tells which one
  // failed.
  for (const Row& row : rows) EXPECT_EQ(pick(row.set), row.want) << row.name;
}

}  // namespace
