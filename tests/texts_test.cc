#include "texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "harness.h"

namespace {

TEST(Texts, BothFormsAreTheSameText) {
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    EXPECT_EQ(rt::cp949(t.utf8), t.cp949) << t.utf8;
  }
}

// Columns on a terminal: every text of the program is ASCII, Hangul or
// punctuation of ambiguous width ("…"), which CJK terminals show two
// columns wide; so every character that is not ASCII counts two.
std::size_t columns(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if (c < 0x80)
      n += 1;
    else if (c >= 0xC0)
      n += 2;  // the lead byte; continuation bytes add nothing
  return n;
}

TEST(Texts, HelpFitsEightyColumns) {
  std::string_view help = renumber::text::help.utf8;
  while (!help.empty()) {
    const std::size_t end = help.find('\n');
    const std::string_view line = help.substr(0, end);
    EXPECT_LE(columns(line), 80u) << line;
    if (end == std::string_view::npos) break;
    help.remove_prefix(end + 1);
  }
}

// README's glossary gives every text in English, so a text added or
// reworded in texts.cc and not there leaves readers without Korean behind.
// The parts of a line are looked for without the blanks and punctuation at
// their ends, which the glossary writes around what fills them in. --help
// is translated as a whole, not quoted.
TEST(Texts, EachIsInTheGlossary) {
  std::ifstream file(RENUMBER_README, std::ios::binary);
  ASSERT_TRUE(file) << RENUMBER_README;
  const std::string readme{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    if (&t == &renumber::text::help) continue;
    std::string_view words = t.utf8;
    const std::size_t first = words.find_first_not_of(" ,.:");
    if (first == std::string_view::npos) continue;
    words = words.substr(first, words.find_last_not_of(" ,.:") - first + 1);
    EXPECT_NE(readme.find(words), std::string::npos) << "not in README.md's glossary: " << t.utf8;
  }
}

}  // namespace
