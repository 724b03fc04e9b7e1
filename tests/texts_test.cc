#include "texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

TEST(Texts, BothFormsAreTheSameText) {
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    EXPECT_EQ(rt::cp949(t.utf8), t.cp949) << t.utf8;
  }
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// The comparison above takes its expected bytes from iconv, as the build
// does; this one holds each text whose UTF-8 is still as it was when its
// CP949 was written by hand to those hand-written bytes, so that the
// program writes what it always wrote. A reworded text leaves the file.
TEST(Texts, Cp949IsWhatWasWrittenByHand) {
  std::ifstream file(RENUMBER_CP949_DIGESTS);
  ASSERT_TRUE(file) << RENUMBER_CP949_DIGESTS;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> by_utf8;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::uint64_t utf8 = 0, cp949 = 0;
    std::string name;
    ASSERT_TRUE(row >> std::hex >> utf8 >> cp949 >> name) << line;
    by_utf8[utf8] = {cp949, name};
  }
  std::size_t held = 0;
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    const auto was = by_utf8.find(fnv1a(t.utf8));
    if (was == by_utf8.end()) continue;
    ++held;
    EXPECT_EQ(fnv1a(t.cp949), was->second.first) << was->second.second << ": " << t.utf8;
  }
  EXPECT_GT(held, 0U) << "no text is as it was in " << RENUMBER_CP949_DIGESTS;
}

// What a text says in figures, options and names: its digit runs, and its
// words that start with '-' or '.' before a letter or digit (-u, --help,
// .1.in, .info), in order. These must stand in the English as in the Korean.
std::vector<std::string> values(std::string_view text) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto is_alnum = [&](char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  const auto in_word = [&](char c) { return is_alnum(c) || c == '.' || c == '-' || c == '_'; };
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size();) {
    if (!in_word(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && in_word(text[end])) ++end;
    std::string_view word = text.substr(i, end - i);
    while (!word.empty() && word.back() == '.') word.remove_suffix(1);
    if (word.size() > 1 && (word[0] == '-' || word[0] == '.') && is_alnum(word[word.find_first_not_of("-.")]))
      found.emplace_back(word);
    for (std::size_t d = 0; d < word.size();) {
      if (!is_digit(word[d])) {
        ++d;
        continue;
      }
      std::size_t e = d;
      while (e < word.size() && is_digit(word[e])) ++e;
      found.emplace_back(word.substr(d, e - d));
      d = e;
    }
    i = end;
  }
  return found;
}

TEST(Texts, EachHasItsEnglishInAscii) {
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    ASSERT_NE(t.english, nullptr) << t.utf8;
    for (unsigned char c : std::string_view(t.english))
      EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << "not printable ASCII: " << t.english;
  }
}

// Texts are fragments that values are written between: where the Korean
// keeps a blank before or after its value, or a line end, the English keeps
// one too; Korean particles join their values where English needs a blank.
TEST(Texts, EnglishTakesTheSameValuesInTheSamePlaces) {
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    const std::string_view korean = t.utf8, english = t.english;
    SCOPED_TRACE(t.utf8);
    EXPECT_EQ(values(english), values(korean)) << english;
    if (!korean.empty() && korean.front() == ' ') {
      EXPECT_EQ(english.substr(0, 1), " ") << english;
    }
    if (!korean.empty() && korean.back() == ' ') {
      EXPECT_EQ(english.substr(english.size() - 1), " ") << english;
    }
    EXPECT_EQ(!english.empty() && english.back() == '\n', !korean.empty() && korean.back() == '\n')
        << english;
    if (&t != &renumber::text::help) {
      EXPECT_EQ(english.find('\n'), korean.find('\n')) << english;
    }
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
  for (std::string_view help : {renumber::text::help.utf8, renumber::text::help.english}) {
    while (!help.empty()) {
      const std::size_t end = help.find('\n');
      const std::string_view line = help.substr(0, end);
      EXPECT_LE(columns(line), 80u) << line;
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
    }
  }
}

// The glossary gives every text in Korean beside its English, so a text
// added or reworded in texts.cc and not there leaves readers of a Korean log
// behind. Each form is looked for without the blanks and punctuation at its
// ends, which the glossary writes around what fills them in, and the two on
// one line. --help is shown by the program in either language, not quoted.
std::string_view words(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" ,.:");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" ,.:") - first + 1);
}

// Each text stands in the glossary on one line with its English. A few
// fragments have no English words by design, as English puts nothing where
// Korean puts a particle or a counter: they are looked for by their Korean
// alone, and every other text must have English words of its own.
TEST(Texts, EachIsInTheGlossary) {
  using namespace renumber::text;
  const std::set<const renumber::Text*> no_english_words = {&task_after, &question_count_after, &closing_unit,
                                                            &check_length_after, &stated_after};
  std::ifstream file(RENUMBER_GLOSSARY, std::ios::binary);
  ASSERT_TRUE(file) << RENUMBER_GLOSSARY;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  for (std::size_t i = 0; i < all_count; ++i) {
    const renumber::Text& t = *all[i];
    if (&t == &help) continue;
    const std::string_view korean = words(t.utf8), english = words(t.english);
    EXPECT_FALSE(korean.empty()) << "no Korean words: " << t.utf8;
    EXPECT_EQ(english.empty(), no_english_words.count(&t) == 1) << t.utf8 << " | " << t.english;
    bool found = false;
    for (const std::string& line : lines)
      found = found || (line.find(korean) != std::string::npos &&
                        (english.empty() || line.find(english) != std::string::npos));
    EXPECT_TRUE(found) << "not in doc/glossary.md on one line: " << t.utf8 << " | " << t.english;
  }
}

}  // namespace
