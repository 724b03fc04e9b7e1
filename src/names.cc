// The names of the files, built and read back.
#include "names.h"

#include <climits>

#include "sys_folder.h"

namespace renumber {

// Numbers widen past two digits as needed: task 1, index 2 gives 01-02.txt, and index 100 gives
// 01-100.txt.
Name source_name(long long task, long long index) {
  Name n;
  n.add_two_digits(task).add("-").add_two_digits(index).add(".txt");
  return n;
}

Name target_name(long long seq, Kind kind) {
  Name n;
  n.add(".").add(seq).add(suffix(kind));
  return n;
}

std::string name_range(const Name& first, const Name& last, TextForm form) {
  std::string s(first.view());
  if (last.view() != first.view()) s.append(text::range_to.in(form)).append(last.view());
  return s;
}

namespace {

// Only `s` is folded, so `lower` must already be in lower case.
bool lower_equals(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (ascii_lower(s[i]) != lower[i]) return false;
  }
  return true;
}

// The digits at the start of `s`, taken off it; their value, or -1 when there
// are none or it passes the largest int.
long long take_number(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  std::string_view digits = s.substr(0, n);
  s.remove_prefix(n);
  if (digits.empty()) return -1;
  long long v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return -1;
  }
  return v;
}

// Whether `s` is `kind`'s suffix in some letter case.
bool read_suffix(std::string_view s, Kind& kind) {
  for (Kind k : kKinds)
    if (lower_equals(s, suffix(k))) {
      kind = k;
      return true;
    }
  return false;
}

NameReading read_numbers(std::string_view name) {
  NameReading r;
  if (!name.empty() && name.front() == '.') {
    name.remove_prefix(1);
    const long long seq = take_number(name);
    if (seq < 1 || !read_suffix(name, r.kind)) return r;
    r.what = NameReading::What::target;
    r.number = seq;
    return r;
  }
  const long long task = take_number(name);
  if (task < 0 || task >= kTasks || name.empty() || name.front() != '-') return r;
  name.remove_prefix(1);
  const long long index = take_number(name);
  if (index < 1 || !lower_equals(name, ".txt")) return r;
  r.what = NameReading::What::source;
  r.task = static_cast<int>(task);
  r.number = index;
  return r;
}

// Whether `name`, which reads as `r`, is byte for byte the name the program
// builds for it, told without building that name, as nearly every listed
// name is: the numbers without zeros of their own (a source's two digits at
// least), the suffix in lowercase.
bool written_exactly(std::string_view name, const NameReading& r) {
  if (r.what == NameReading::What::target) {
    const std::string_view ending = suffix(r.kind);
    return name[1] != '0' && name.substr(name.size() - ending.size()) == ending;
  }
  constexpr std::string_view ending = ".txt";
  const std::size_t dash = name.find('-');
  const std::size_t index_digits = name.size() - dash - 1 - ending.size();
  return dash == 2 && (index_digits == 2 || (index_digits > 2 && name[dash + 1] != '0')) &&
         name.substr(name.size() - ending.size()) == ending;
}

}  // namespace

Name NameReading::canonical() const {
  return what == What::source ? source_name(task, number) : target_name(number, kind);
}

NameReading read_name(std::string_view name) {
  NameReading r = read_numbers(name);
  if (r.what == NameReading::What::none) return r;
  if (written_exactly(name, r)) {
    r.spelling = Spelling::exact;
    r.counts = true;
    return r;
  }
  const Name built = r.canonical();
  r.spelling = name == built.view()               ? Spelling::exact
               : lower_equals(name, built.view()) ? Spelling::letter_case
                                                  : Spelling::digits;
  r.counts = sys::same_name(name, built.view());
  return r;
}

}  // namespace renumber
