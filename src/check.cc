#include "check.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "names.h"
#include "reasons.h"
#include "run.h"
#include "sys_entries.h"

namespace renumber {

namespace {

using sys::EntryType;

constexpr std::array<std::string_view, 2> kSuffixes = {".in", ".out"};

// A series entry the numbers alone do not describe: one not named byte for
// byte as the pass names it (Windows ignores letter case), or not a file.
struct OddEntry {
  std::int32_t seq;
  std::string name;
  bool exact_bytes;
  std::optional<EntryType> type;  // what it leads to; nothing: a dangling link
};

struct Kind {
  std::vector<std::int32_t> seqs;  // as listed; sorted and made unique later
  std::vector<OddEntry> odd;
  std::vector<std::pair<std::int32_t, int>> twice;  // a number listed more than once, and how often
  std::int32_t length() const { return seqs.empty() ? 0 : seqs.back(); }
};

struct Source {
  std::int32_t index;
  std::uint64_t id;
};

// A series entry by its file number, to find a source that is one file with
// a target.
struct Numbered {
  std::uint64_t id;
  int kind;
  std::int32_t seq;
  bool operator<(const Numbered& o) const { return id < o.id; }
};

struct Contents {
  std::array<Kind, 2> kinds;
  std::array<std::vector<Source>, kTasks> sources;
  std::vector<Numbered> numbered;
  std::vector<std::string> temps;
  std::optional<EntryType> info;
};

// ".info." + 8 lowercase hex digits + ".tmp", as the summary's writer names
// its temporary file.
bool is_temp_name(std::string_view name) {
  if (name.size() != sizeof ".info.12345678.tmp" - 1) return false;
  if (!sys::same_name(name.substr(0, 6), ".info.") || !sys::same_name(name.substr(14), ".tmp")) return false;
  return std::all_of(name.begin() + 6, name.begin() + 14,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The kind and number of a series name exactly as the pass builds it.
bool series_number(std::string_view name, int& kind, std::int32_t& seq) {
  for (kind = 0; kind < 2; ++kind) {
    long long n;
    if (parse_target_name(name, kSuffixes[kind], n) && n >= 1 &&
        sys::same_name(name, target_name(n, kSuffixes[kind]).view())) {
      seq = static_cast<std::int32_t>(n);
      return true;
    }
  }
  return false;
}

void note(Contents& f, const sys::ListedEntry& e) {
  int kind;
  std::int32_t seq;
  if (series_number(e.name, kind, seq)) {
    Kind& k = f.kinds[kind];
    k.seqs.push_back(seq);
    if (e.id != 0) f.numbered.push_back({e.id, kind, seq});
    std::optional<EntryType> type = e.type;
    if (type == EntryType::symlink) type = sys::followed_type(std::string(e.name).c_str());
    const bool exact_bytes = e.name == target_name(seq, kSuffixes[kind]).view();
    if (!exact_bytes || type != EntryType::file)
      k.odd.push_back({seq, std::string(e.name), exact_bytes, type});
    return;
  }
  int task;
  long long index;
  if (parse_source_name(e.name, task, index)) {
    if (is_built_source_name(e.name, task, index))
      f.sources[task].push_back({static_cast<std::int32_t>(index), e.id});
  } else if (sys::same_name(e.name, kSummaryName)) {
    f.info = e.type;
  } else if (is_temp_name(e.name)) {
    f.temps.emplace_back(e.name);
  }
}

void tidy(Kind& k) {
  std::sort(k.seqs.begin(), k.seqs.end());
  for (std::size_t i = 1; i < k.seqs.size(); ++i)
    if (k.seqs[i] == k.seqs[i - 1]) {
      if (k.twice.empty() || k.twice.back().first != k.seqs[i]) k.twice.push_back({k.seqs[i], 1});
      ++k.twice.back().second;
    }
  k.seqs.erase(std::unique(k.seqs.begin(), k.seqs.end()), k.seqs.end());
  std::sort(k.odd.begin(), k.odd.end(), [](const OddEntry& a, const OddEntry& b) { return a.seq < b.seq; });
}

bool has(const Kind& k, std::int32_t seq) { return std::binary_search(k.seqs.begin(), k.seqs.end(), seq); }

// Writes the findings as they come, and counts them.
class Findings {
 public:
  explicit Findings(Out& out) : out_(out) {}
  Out& line() {
    ++count_;
    return out_;
  }
  int count() const { return count_; }

 private:
  Out& out_;
  int count_ = 0;
};

// ".4.in ~ .6.in", or ".4.in" for one number.
void write_run(Out& out, std::int32_t first, std::int32_t last, std::string_view suffix) {
  out << target_name(first, suffix).view();
  if (last != first) out << " ~ " << target_name(last, suffix).view();
}

// The kinds present, in the order of kSuffixes.
std::vector<int> present_kinds(const Contents& f) {
  std::vector<int> v;
  for (int k = 0; k < 2; ++k)
    if (!f.kinds[k].seqs.empty()) v.push_back(k);
  return v;
}

void find_gaps(const Contents& f, Findings& found) {
  const std::vector<int> kinds = present_kinds(f);
  std::vector<std::int32_t> all;
  for (int k : kinds) all.insert(all.end(), f.kinds[k].seqs.begin(), f.kinds[k].seqs.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  std::int32_t prev = 0;
  for (std::int32_t seq : all) {
    if (seq > prev + 1) {
      Out& out = found.line();
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) out << ", ";
        write_run(out, prev + 1, seq - 1, kSuffixes[kinds[i]]);
      }
      out << ": " << text::check_gap << '\n';
    }
    prev = seq;
  }
}

// Runs of numbers that kind `k` has and the other kind lacks.
void find_unpaired(const Contents& f, int k, Findings& found) {
  const Kind &mine = f.kinds[k], &other = f.kinds[1 - k];
  const auto& seqs = mine.seqs;
  for (std::size_t i = 0; i < seqs.size();) {
    if (has(other, seqs[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < seqs.size() && seqs[j + 1] == seqs[j] + 1 && !has(other, seqs[j + 1])) ++j;
    Out& out = found.line();
    write_run(out, seqs[i], seqs[j], kSuffixes[k]);
    out << ": " << text::check_unpaired << '(';
    write_run(out, seqs[i], seqs[j], kSuffixes[1 - k]);
    out << ")\n";
    i = j + 1;
  }
}

enum class Form { ok, bom, blank, plus, third_line, line_end, one_line, number };

// Whether `s` is a decimal number within 32 bits as the program writes one:
// an optional '-', then no leading zero.
bool read_int(std::string_view s, long long& v) {
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 10 || (s.front() == '0' && s.size() > 1)) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  return v >= INT_MIN && v <= INT_MAX && !(negative && v == 0);
}

// The summary's form: two lines, each ended by LF or CR LF, the first a
// number and the second (checked apart) 2000.
Form read_summary(std::string_view text, long long& stated, std::string_view& second) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return Form::bom;
  std::vector<std::string_view> lines;
  bool ended = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  for (std::string_view line : lines)
    if (line.empty() || line.find_first_of(" \t\r\v\f") != std::string_view::npos) return Form::blank;
  for (std::string_view line : lines)
    if (line.find('+') != std::string_view::npos) return Form::plus;
  if (lines.size() > 2) return Form::third_line;
  if (!ended) return Form::line_end;
  if (lines.size() < 2) return Form::one_line;
  if (!read_int(lines[0], stated)) return Form::number;
  second = lines[1];
  return Form::ok;
}

const Text& form_text(Form form) {
  switch (form) {
    case Form::bom:
      return text::check_form_bom;
    case Form::blank:
      return text::check_form_blank;
    case Form::plus:
      return text::check_form_plus;
    case Form::third_line:
      return text::check_form_third_line;
    case Form::line_end:
      return text::check_form_line_end;
    case Form::one_line:
      return text::check_form_one_line;
    default:
      return text::check_form_number;
  }
}

// A summary longer than this is not the program's, and its start says so.
constexpr std::size_t kSummaryLimit = 64;

void find_info(const Contents& f, Findings& found, long long& stated) {
  const auto head = [&]() -> Out& { return found.line() << kSummaryName << ": "; };
  if (!f.info) {
    head() << text::reason_missing << '\n';
    return;
  }
  if (*f.info != EntryType::file) {
    head() << (*f.info == EntryType::folder ? text::reason_folder : text::reason_not_regular) << '\n';
    return;
  }
  std::string bytes;
  const sys::Result r = sys::read_start(kSummaryName, bytes, kSummaryLimit);
  if (!r.ok()) {
    Out& out = head();
    out << text::check_info_unreadable << describe(r, out.encoding()) << '\n';
    return;
  }
  std::string_view second;
  const Form form = read_summary(bytes, stated, second);
  if (form != Form::ok) {
    head() << text::check_info_form << form_text(form) << '\n';
    return;
  }
  for (int k : present_kinds(f))
    if (stated != f.kinds[k].length())
      head() << text::check_length_before << stated << text::check_length_middle << kSuffixes[k]
             << text::check_length_kind << f.kinds[k].length() << text::check_length_after << '\n';
  if (second != "2000") head() << text::check_not_2000 << '\n';
}

// The series entry that source `s` of `task` is one file with, if any: a
// rename killed between its link and its unlink.
const Numbered* half_done(const Contents& f, int task, const Source& s) {
  if (s.id == 0) return nullptr;
  auto it = std::lower_bound(f.numbered.begin(), f.numbered.end(), Numbered{s.id, 0, 0});
  for (; it != f.numbered.end() && it->id == s.id; ++it)
    if (sys::same_file(source_name(task, s.index).c_str(), target_name(it->seq, kSuffixes[it->kind]).c_str()))
      return &*it;
  return nullptr;
}

void find_sources_and_half_done(const Contents& f, Findings& found) {
  std::vector<std::string> half;
  for (int t = 0; t < kTasks; ++t) {
    std::vector<std::int32_t> left;
    for (const Source& s : f.sources[t]) {
      if (const Numbered* n = half_done(f, t, s))
        half.push_back(std::string(source_name(t, s.index).view()) + " -> " +
                       std::string(target_name(n->seq, kSuffixes[n->kind]).view()));
      else
        left.push_back(s.index);
    }
    if (left.empty()) continue;
    std::sort(left.begin(), left.end());
    Out& out = found.line() << source_name(t, left.front()).view();
    if (left.size() > 1) out << " ~ " << source_name(t, left.back()).view();
    out << ", " << static_cast<long long>(left.size()) << text::check_sources_left << '\n';
  }
  std::vector<std::string> temps = f.temps;
  std::sort(temps.begin(), temps.end());
  for (const std::string& name : temps)
    found.line() << name << ": " << text::check_temp << sys::remove_command() << ' ' << name << '\n';
  std::sort(half.begin(), half.end());
  for (const std::string& pair : half) found.line() << pair << ": " << text::check_half_done << '\n';
}

void find_not_files(const Contents& f, Findings& found) {
  for (const Kind& k : f.kinds)
    for (const OddEntry& e : k.odd) {
      if (e.type == EntryType::file) continue;
      Out& out = found.line() << e.name << ": ";
      if (!e.type)
        out << text::check_dangling;
      else
        out << (*e.type == EntryType::folder ? text::reason_folder : text::reason_not_regular);
      out << '\n';
    }
}

void find_twice(const Contents& f, Findings& found) {
  for (int kind = 0; kind < 2; ++kind) {
    const Kind& k = f.kinds[kind];
    for (const auto& [seq, times] : k.twice) {
      std::vector<std::string> names;
      for (const OddEntry& e : k.odd)
        if (e.seq == seq && !e.exact_bytes) names.push_back(e.name);
      // The one name not among the odd ones is the name as built.
      if (names.size() < static_cast<std::size_t>(times))
        names.emplace_back(target_name(seq, kSuffixes[kind]).view());
      std::sort(names.begin(), names.end());
      Out& out = found.line();
      for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << names[i];
      out << ": " << text::check_same_number << '\n';
    }
  }
}

void write_whole(const Contents& f, long long stated, Out& out) {
  const std::vector<int> kinds = present_kinds(f);
  for (int k : kinds) {
    write_run(out, 1, f.kinds[k].length(), kSuffixes[k]);
    out << ", ";
  }
  out << kSummaryName << ' ' << stated << '\n';
}

}  // namespace

int check_folder(Out& out, Out& err, bool closing_line) {
  Contents f;
  if (!sys::list_folder([&](const sys::ListedEntry& e) { note(f, e); })) {
    err << "renumber: " << text::check_unlisted << '\n';
    err.flush();
    return kRefused;
  }
  for (Kind& k : f.kinds) tidy(k);
  // Only a source left needs the series by file number.
  if (std::any_of(f.sources.begin(), f.sources.end(), [](const auto& v) { return !v.empty(); }))
    std::sort(f.numbered.begin(), f.numbered.end());

  Findings found(out);
  const bool series = !present_kinds(f).empty();
  long long stated = 0;
  if (series) {
    find_gaps(f, found);
    if (present_kinds(f).size() == 2)
      for (int k = 0; k < 2; ++k) find_unpaired(f, k, found);
    find_info(f, found, stated);
  }
  find_sources_and_half_done(f, found);
  find_not_files(f, found);
  find_twice(f, found);
  if (!series) found.line() << text::check_no_series << '\n';
  if (found.count() == 0 && closing_line) write_whole(f, stated, out);
  out.flush();
  return found.count() == 0 ? kDone : kFailed;
}

}  // namespace renumber
