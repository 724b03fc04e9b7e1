#include "language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using renumber::Language;

// The language an environment of these variables (nullptr: unset) picks,
// with a terminal on a standard stream or with none.
Language pick(const std::map<std::string, const char*>& set, bool at_terminal) {
  return renumber::language_by_names(
      [&](const char* name) -> const char* {
        auto it = set.find(name);
        return it == set.end() ? nullptr : it->second;
      },
      at_terminal);
}

// Each row with no terminal on the standard streams (piped) and with one.
TEST(Language, FollowsGettextsRuleAndTheTerminalWhereNoneIsNamed) {
  const Language ko = Language::korean, en = Language::english;
  struct Row {
    const char* name;
    std::map<std::string, const char*> set;
    Language piped, at_terminal;
  } rows[] = {
      // No language named: Korean where a program reads, English for a person.
      {"nothing set", {}, ko, en},
      {"all empty", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, ko, en},
      {"C", {{"LANG", "C"}}, ko, en},
      {"POSIX", {{"LC_ALL", "POSIX"}}, ko, en},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, ko, en},
      {"C.utf8 in LC_MESSAGES", {{"LC_MESSAGES", "C.utf8"}}, ko, en},
      // A language named decides, on a terminal or not.
      {"Korean", {{"LANG", "ko_KR.UTF-8"}}, ko, ko},
      {"Korean, EUC-KR", {{"LANG", "ko_KR.EUC-KR"}}, ko, ko},
      {"English", {{"LANG", "en_US.UTF-8"}}, en, en},
      {"French, not installed", {{"LANG", "fr_FR.UTF-8"}}, en, en},
      {"a bare language", {{"LANG", "de"}}, en, en},
      {"a name with ko in it", {{"LANG", "kok_IN"}}, en, en},
      {"a modifier", {{"LANG", "ko@euro"}}, ko, ko},
      // LC_ALL before LC_MESSAGES before LANG; an empty one is skipped.
      {"LC_ALL first",
       {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ko_KR.UTF-8"}, {"LANG", "ko_KR.UTF-8"}},
       en,
       en},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "ko_KR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, ko, ko},
      {"empty LC_ALL skipped", {{"LC_ALL", ""}, {"LANG", "ko_KR.UTF-8"}}, ko, ko},
      {"C in LC_ALL wins", {{"LC_ALL", "C"}, {"LANG", "ko_KR.UTF-8"}}, ko, en},
      // LANGUAGE, outside the C locale only: its first ko or en entry.
      {"LANGUAGE=ko under English", {{"LANGUAGE", "ko"}, {"LANG", "en_US.UTF-8"}}, ko, ko},
      {"LANGUAGE=en under Korean", {{"LANGUAGE", "en"}, {"LANG", "ko_KR.UTF-8"}}, en, en},
      {"LANGUAGE=en under C", {{"LANGUAGE", "en"}, {"LC_ALL", "C"}}, ko, en},
      {"LANGUAGE=ko under C", {{"LANGUAGE", "ko"}, {"LC_ALL", "C"}}, ko, en},
      {"LANGUAGE=ko, nothing else", {{"LANGUAGE", "ko"}}, ko, en},
      {"LANGUAGE=en under C.UTF-8", {{"LANGUAGE", "en_US:en"}, {"LANG", "C.UTF-8"}}, ko, en},
      {"first ko or en entry", {{"LANGUAGE", "fr:de_DE:ko_KR:en"}, {"LANG", "en_US.UTF-8"}}, ko, ko},
      {"entry with a region", {{"LANGUAGE", "en_GB"}, {"LANG", "ko_KR.UTF-8"}}, en, en},
      {"no ko or en entry", {{"LANGUAGE", "fr:de"}, {"LANG", "ko_KR.UTF-8"}}, ko, ko},
      {"empty entries", {{"LANGUAGE", "::en:"}, {"LANG", "ko_KR.UTF-8"}}, en, en},
      {"empty LANGUAGE", {{"LANGUAGE", ""}, {"LANG", "ko_KR.UTF-8"}}, ko, ko},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pick(row.set, false), row.piped) << row.name << ", piped";
    EXPECT_EQ(pick(row.set, true), row.at_terminal) << row.name << ", at a terminal";
  }
}

}  // namespace
