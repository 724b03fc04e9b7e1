#include "texts.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A template (a text with "{0}" and the like in it, see fill_in) read for
// what it says itself: its pieces of text, without what fills them in.
// Within "{0?file|files}" the form after other numbers counts, "files". A
// text without braces is one piece.
struct Template {
  std::vector<std::string> pieces;
  std::set<std::size_t> values;  // the indices of the values it fills in
  bool well_formed = true;
  // A noun written right after a value whose form it does not agree with.
  bool noun_after_plain_value = false;
};

// `chosen` is the value whose form `t` is, if it is one: its nouns agree.
void read_template(std::string_view t, Template& out, std::size_t chosen = SIZE_MAX) {
  out.pieces.emplace_back();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '}') out.well_formed = false;
    if (t[i] != '{') {
      out.pieces.back() += t[i];
      continue;
    }
    std::size_t end = i, depth = 0;
    for (; end < t.size(); ++end) {
      if (t[end] == '{') ++depth;
      if (t[end] == '}' && --depth == 0) break;
    }
    std::size_t at = i + 1, index = 0;
    for (; at < end && t[at] >= '0' && t[at] <= '9'; ++at) index = index * 10 + (t[at] - '0');
    if (end == t.size() || at == i + 1 || (at != end && t[at] != '?')) {
      out.well_formed = false;
      return;
    }
    out.values.insert(index);
    if (at == end && index != chosen && t.substr(end + 1, 5) == " file") out.noun_after_plain_value = true;
    if (at != end) {
      // The second form, the one after most numbers; its bars and braces at
      // the top level end it.
      std::string_view forms = t.substr(at + 1, end - at - 1);
      std::size_t first_bar = std::string_view::npos, second = std::string_view::npos, d = 0;
      for (std::size_t k = 0; k < forms.size(); ++k) {
        if (forms[k] == '{') ++d;
        if (forms[k] == '}') --d;
        if (forms[k] == '|' && d == 0) (first_bar == std::string_view::npos ? first_bar : second) = k;
      }
      if (first_bar == std::string_view::npos) {
        out.well_formed = false;
        return;
      }
      out.pieces.emplace_back();
      read_template(
          forms.substr(first_bar + 1, second == std::string_view::npos ? second : second - first_bar - 1),
          out, index);
    }
    out.pieces.emplace_back();
    i = end;
  }
}

Template template_of(std::string_view t) {
  Template out;
  read_template(t, out);
  return out;
}

// The options and names that a template says itself (-u, .info), in order.
std::vector<std::string> own_names(const Template& t) {
  std::vector<std::string> found;
  for (const std::string& piece : t.pieces)
    for (std::string& v : values(piece))
      if (v[0] == '-' || v[0] == '.') found.push_back(std::move(v));
  return found;
}

TEST(Texts, TemplatesFillInTheirValues) {
  struct Row {
    const char* pattern;
    std::vector<std::string> values;
    const char* filled;
  };
  const std::vector<Row> rows = {
      {"{0} {0?file|files}", {"1"}, "1 file"},
      {"{0} {0?file|files}", {"2"}, "2 files"},
      {"{0} {0?file|files}", {"0"}, "0 files"},
      {"{0} {0?file|files}", {"-1"}, "-1 files"},
      {"{0} {0?file|files}", {"11"}, "11 files"},
      {"{1}, then {0}", {"a", "b"}, "b, then a"},
      {"x{0?; {0} file failed|; {0} files failed|}.", {"0"}, "x."},
      {"x{0?; {0} file failed|; {0} files failed|}.", {"1"}, "x; 1 file failed."},
      {"x{0?; {0} file failed|; {0} files failed|}.", {"3"}, "x; 3 files failed."},
      {"{0?one|{1} more}", {"5", "7"}, "7 more"},
      {"{0}{1}", {"a"}, "a"},
      {"left {0", {"a"}, "left {0"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(renumber::fill_in(r.pattern, r.values.data(), r.values.size()), r.filled) << r.pattern;
}

// What English and Korean must share. A text written as fragments, with
// values written between them, keeps the Korean's values in its order; where
// the Korean keeps a blank before or after its value, or a line end, the
// English keeps one too (Korean particles join their values where English
// needs a blank). A template says the same options and names of its own, in
// the order its language needs, and fills in values from the same list:
// together the two use each of them. English nouns agree with their numbers, so no noun
// follows a value that it does not choose its form by.
TEST(Texts, EnglishTakesTheSameValues) {
  for (std::size_t i = 0; i < renumber::text::all_count; ++i) {
    const renumber::Text& t = *renumber::text::all[i];
    const std::string_view korean = t.utf8, english = t.english;
    SCOPED_TRACE(t.utf8);
    const Template ko = template_of(korean), en = template_of(english);
    EXPECT_TRUE(ko.well_formed && en.well_formed) << english;
    EXPECT_FALSE(en.noun_after_plain_value) << english;
    EXPECT_NE(english.substr(0, 5), " file") << "a noun after a number it cannot agree with: " << english;
    if (ko.values.empty() && en.values.empty()) {
      EXPECT_EQ(values(english), values(korean)) << english;
    } else {
      // Its figures may differ ("32비트 정수" is "a whole number"), not its
      // options and names.
      std::vector<std::string> said_ko = own_names(ko), said_en = own_names(en);
      std::sort(said_ko.begin(), said_ko.end());
      std::sort(said_en.begin(), said_en.end());
      EXPECT_EQ(said_en, said_ko) << english;
      std::set<std::size_t> used = ko.values;
      used.insert(en.values.begin(), en.values.end());
      EXPECT_EQ(*used.rbegin() + 1, used.size()) << "a value that neither language fills in: " << english;
    }
    if (!korean.empty() && korean.front() == ' ') {
      EXPECT_EQ(english.substr(0, 1), " ") << english;
    }
    // The heading of the tasks' questions stands on a line of its own in
    // English: "Number of files in each task:", then "Files in task 1: ".
    if (&t == &renumber::text::help || &t == &renumber::text::help_posix ||
        &t == &renumber::text::help_windows || &t == &renumber::text::prompt_counts)
      continue;
    if (!korean.empty() && korean.back() == ' ') {
      EXPECT_EQ(english.substr(english.size() - 1), " ") << english;
    }
    EXPECT_EQ(!english.empty() && english.back() == '\n', !korean.empty() && korean.back() == '\n')
        << english;
    EXPECT_EQ(english.find('\n'), korean.find('\n')) << english;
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
  using namespace renumber::text;
  for (std::string_view lines : {help.utf8, help.english, help_posix.utf8, help_posix.english,
                                 help_windows.utf8, help_windows.english}) {
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      const std::string_view line = lines.substr(0, end);
      EXPECT_LE(columns(line), 80u) << line;
      if (end == std::string_view::npos) break;
      lines.remove_prefix(end + 1);
    }
  }
}

// The glossary gives every text in Korean beside its English, so a text
// added or reworded in texts.cc and not there leaves readers of a Korean log
// behind. Each form is looked for without the blanks and punctuation at its
// ends, which the glossary writes around what fills them in, and the two on
// one line. --help is shown by the program in either language, not quoted.
std::string_view words(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" ,.:\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" ,.:\n") - first + 1);
}

// Each text stands in the glossary on one line with its English. A few
// fragments have no English words by design, as English puts nothing where
// Korean puts a particle or a counter: they are looked for by their Korean
// alone, and every other text must have English words of its own.
TEST(Texts, EachIsInTheGlossary) {
  using namespace renumber::text;
  const std::set<const renumber::Text*> no_english_words = {&task_after, &check_length_after};
  std::ifstream file(RENUMBER_GLOSSARY, std::ios::binary);
  ASSERT_TRUE(file) << RENUMBER_GLOSSARY;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  for (std::size_t i = 0; i < all_count; ++i) {
    const renumber::Text& t = *all[i];
    if (&t == &help || &t == &help_posix || &t == &help_windows) continue;
    // Each piece of a template, without what fills it in.
    std::vector<std::string_view> korean, english;
    const Template ko = template_of(t.utf8), en = template_of(t.english);
    for (const std::string& piece : ko.pieces)
      if (!words(piece).empty()) korean.push_back(words(piece));
    for (const std::string& piece : en.pieces)
      if (!words(piece).empty()) english.push_back(words(piece));
    EXPECT_FALSE(korean.empty()) << "no Korean words: " << t.utf8;
    EXPECT_EQ(english.empty(), no_english_words.count(&t) == 1) << t.utf8 << " | " << t.english;
    bool found = false;
    for (const std::string& line : lines) {
      bool all = true;
      for (const auto* side : {&korean, &english})
        for (std::string_view piece : *side) all = all && line.find(piece) != std::string::npos;
      found = found || all;
    }
    EXPECT_TRUE(found) << "not in doc/glossary.md on one line: " << t.utf8 << " | " << t.english;
  }
}

}  // namespace
