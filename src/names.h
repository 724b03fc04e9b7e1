// The names of the files: a task's sources ("01-02.txt") and the series'
// targets (".3.in", ".3.out"), built and read back, and the summary's name.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "texts.h"

namespace renumber {

// ASCII, whatever the locale: the digits that the \xHH of a quoted byte
// and a leftover temporary name are written in, and the lower case that
// names compare in.
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr int kTasks = 100;  // task numbers 0..99

// The two kinds of target a run makes: input files (.in) or output files (.out).
enum class Kind { in, out };
constexpr Kind kKinds[] = {Kind::in, Kind::out};

// The first answer's reading: 1 asks for input files, any other number for
// output files.
constexpr Kind kind_from_answer(int answer) { return answer == 1 ? Kind::in : Kind::out; }
constexpr Kind other_kind(Kind k) { return k == Kind::in ? Kind::out : Kind::in; }
constexpr std::string_view suffix(Kind k) { return k == Kind::in ? ".in" : ".out"; }

// One value for each kind, looked up by the kind itself.
template <typename T>
struct ByKind {
  T in{}, out{};
  T& operator[](Kind k) { return k == Kind::in ? in : out; }
  const T& operator[](Kind k) const { return k == Kind::in ? in : out; }
};

// The summary file, beside the targets.
constexpr const char kSummaryName[] = ".info";

// A name the program builds, held in place: the pass makes two for every
// file, and none of them needs the heap.
class Name {
 public:
  Name() { text_[0] = '\0'; }

  const char* c_str() const { return text_; }
  std::string_view view() const { return {text_, size_}; }

  // Appends the next part. A part cut short could leave another valid
  // name, so the program aborts instead. Defined in the header so that it
  // inlines: the pass builds two names for every file.
  Name& add(std::string_view s) {
    if (s.size() >= kCapacity - size_) std::abort();
    std::copy(s.begin(), s.end(), text_ + size_);
    size_ += s.size();
    text_[size_] = '\0';
    return *this;
  }
  Name& add(long long v) {
    // The last byte stays for the terminating zero.
    const auto r = std::to_chars(text_ + size_, text_ + kCapacity - 1, v);
    if (r.ec != std::errc()) std::abort();
    size_ = static_cast<std::size_t>(r.ptr - text_);
    text_[size_] = '\0';
    return *this;
  }
  // `v` with a leading zero below 10, as the sources are numbered.
  Name& add_two_digits(long long v) {
    if (v < 10) add("0");
    return add(v);
  }

 private:
  // Holds the widest name built: source_name of two long longs at full
  // width, each with a sign and add_two_digits's leading zero.
  static constexpr std::size_t kNumberWidth = std::numeric_limits<long long>::digits10 + 2;
  static constexpr std::size_t kCapacity = 2 * (1 + kNumberWidth) + sizeof "-.txt";
  static_assert(kCapacity == sizeof "0-9223372036854775808-0-9223372036854775808.txt",
                "kCapacity holds source_name(LLONG_MIN, LLONG_MIN) and its terminating zero");

  char text_[kCapacity];
  std::size_t size_ = 0;
};

// "<task>-<index>.txt", each number two digits at least: file `index` of
// task `task` (0..99; index 1 and up).
Name source_name(long long task, long long index);

// ".<seq>.in" or ".<seq>.out": number `seq` of the series of `kind`.
Name target_name(long long seq, Kind kind);

// "first ~ last" (in English "first to last"), or `first` alone when the
// two are one name, as the messages name a run of files.
std::string name_range(const Name& first, const Name& last, TextForm form);

// How a name that reads as a source or a target is written, beside the way
// the program writes it.
enum class Spelling {
  exact,        // byte for byte as the program builds it
  letter_case,  // the same digits, its suffix in another letter case: 01-01.TXT, .2.IN
  digits,       // other zero padding, in any letter case: 01-001.txt, 1-1.txt, 001-01.txt, .02.in
};

// What one listed name reads as: a task's file or a target of one kind, with
// its numbers and how it is written. The one place that tells a loose name
// (one that reads as the program's but is not written as the program writes
// it) from the program's own, for the listings, -c and the refusals alike.
struct NameReading {
  enum class What { none, source, target };
  What what = What::none;
  int task = 0;          // a source's task
  long long number = 0;  // a source's index or a target's number, 1 and up, at most the largest int
  Kind kind = Kind::in;  // a target's kind
  Spelling spelling = Spelling::exact;
  // The OS takes the name for the canonical one: written exactly so, or in
  // another letter case where names compare without it (Windows).
  bool counts = false;

  // The name as the program writes it.
  Name canonical() const;
  // It reads as the program's but is not the program's: named, never renamed.
  bool loose() const { return what != What::none && !counts; }
};

// Reads `name`: nothing (What::none) unless it is "<task>-<index>.txt" or
// ".<number>.in" or ".<number>.out" in some padding and letter case, with a
// task below 100 and numbers from 1 to the largest int.
NameReading read_name(std::string_view name);

}  // namespace renumber
