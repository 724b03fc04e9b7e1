// --check: the findings in the order they are written, and the closing line.
#include "check.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "exit_status.h"
#include "names.h"
#include "naming.h"
#include "series.h"
#include "summary_form.h"
#include "sys_folder.h"
#include "text_io.h"

namespace renumber {

namespace {

using sys::EntryType;

// Writes the findings as they come, and counts them.
class Findings {
 public:
  explicit Findings(Out& out) : out_(out) {}
  // Counts before anything is written, so each call must be followed by exactly one finished line.
  // The count, not the text, decides the exit status in check_folder.
  Out& line() {
    ++count_;
    return out_;
  }
  int count() const { return count_; }
  // Where findings go that something else writes and counts.
  Out& out() { return out_; }
  // Takes in the lines that write_unpaired wrote through out(); without this they would show but
  // leave the status at 0.
  void add(int lines) { count_ += lines; }

 private:
  Out& out_;
  int count_ = 0;
};

// ".4.in ~ .6.in", or ".4.in" for one number.
void write_range(Out& out, std::int32_t first, std::int32_t last, Kind kind) {
  out << name_range(target_name(first, kind), target_name(last, kind), out.form());
}

// The line of numbers first..last, missing in every kind present, and the
// names that some of them have in another letter case alone.
void write_gap(const Series& series, const std::vector<Kind>& kinds, std::int32_t first, std::int32_t last,
               Findings& found) {
  Out& out = found.line();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) out << ", ";
    write_range(out, first, last, kinds[i]);
  }
  out << ": " << text::check_gap;
  for (Kind k : kKinds)
    for (const auto& [seq, name] : series.kinds[k].other_case)
      if (seq >= first && seq <= last) out << text::check_case_before << name << text::check_case_after;
  out << '\n';
}

// The numbers with a name in another letter case alone, rising, each once.
std::vector<std::int32_t> other_case_numbers(const Series& series) {
  std::vector<std::int32_t> v;
  for (Kind k : kKinds)
    for (const auto& entry : series.kinds[k].other_case)
      if (!series.kinds[k].has(entry.first)) v.push_back(entry.first);
  sort_unique(v);
  return v;
}

// The numbers of either kind, rising, each once. Each kind's are so already,
// and merging them costs a pass where sorting them again costs several.
std::vector<std::int32_t> all_numbers(const Series& series) {
  const std::vector<std::int32_t>& in = series.kinds[Kind::in].seqs;
  const std::vector<std::int32_t>& out = series.kinds[Kind::out].seqs;
  std::vector<std::int32_t> all;
  all.reserve(in.size() + out.size());
  std::set_union(in.begin(), in.end(), out.begin(), out.end(), std::back_inserter(all));
  return all;
}

// Each gap in the numbers, split where a number has a name in another letter
// case, so that its line names it.
void find_gaps(const Series& series, const std::vector<std::int32_t>& all, Findings& found) {
  const std::vector<Kind> kinds = series.present_kinds();
  const std::vector<std::int32_t> loose = other_case_numbers(series);
  std::int32_t prev = 0;
  for (std::int32_t seq : all) {
    std::int32_t from = prev + 1;
    for (auto it = std::lower_bound(loose.begin(), loose.end(), from); it != loose.end() && *it < seq; ++it) {
      if (*it > from) write_gap(series, kinds, from, *it - 1, found);
      write_gap(series, kinds, *it, *it, found);
      from = *it + 1;
    }
    if (seq > from) write_gap(series, kinds, from, seq - 1, found);
    prev = seq;
  }
}

// The names in another letter case alone that no gap has named: past the
// series' end, or of a number that only the other kind has.
void find_other_case(const Series& series, const std::vector<std::int32_t>& all, Findings& found) {
  const std::int32_t end = all.empty() ? 0 : all.back();
  for (Kind k : kKinds) {
    const KindPresent& present = series.kinds[k];
    for (const auto& [seq, name] : present.other_case) {
      const bool in_gap = seq < end && !std::binary_search(all.begin(), all.end(), seq);
      if (present.has(seq) || in_gap) continue;
      found.line() << target_name(seq, k).view() << ": " << text::check_gap << text::check_case_before << name
                   << text::check_case_after << '\n';
    }
  }
}

}  // namespace

// Walks `mine` once and looks each number up in `other` by binary search, so an unsorted `other`
// would give false findings. With `mine` 1, 2, 3, 5 and `other` 1 it writes one line for 2 to 3
// and one for 5, and returns 2.
int write_unpaired(Out& out, std::string_view head, Kind k, const std::vector<std::int32_t>& mine,
                   const std::vector<std::int32_t>& other) {
  const auto lacks = [&](std::int32_t seq) { return !std::binary_search(other.begin(), other.end(), seq); };
  int lines = 0;
  for (std::size_t i = 0; i < mine.size();) {
    if (!lacks(mine[i])) {
      ++i;
      continue;
    }
    // The run grows while the next number follows directly and is lacking too; a hole in `mine`
    // ends it, so that no line names a number that `mine` does not have.
    std::size_t j = i;
    while (j + 1 < mine.size() && mine[j + 1] == mine[j] + 1 && lacks(mine[j + 1])) ++j;
    out << head;
    write_range(out, mine[i], mine[j], k);
    out << ": " << text::check_unpaired << '(';
    write_range(out, mine[i], mine[j], other_kind(k));
    out << ")\n";
    ++lines;
    i = j + 1;
  }
  return lines;
}

namespace {

// Runs of numbers that kind `k` has and the other kind lacks.
void find_unpaired(const Series& series, Kind k, Findings& found) {
  found.add(write_unpaired(found.out(), "", k, series.kinds[k].seqs, series.kinds[other_kind(k)].seqs));
}

// The switch has no default, so a compiler can warn of an enumerator left out. `none` shares the
// last text only to complete the switch: find_info asks for a text only when there is a defect.
const Text& defect_text(SummaryDefect defect) {
  switch (defect) {
    case SummaryDefect::bom:
      return text::check_form_bom;
    case SummaryDefect::blank:
      return text::check_form_blank;
    case SummaryDefect::plus:
      return text::check_form_plus;
    case SummaryDefect::third_line:
      return text::check_form_third_line;
    case SummaryDefect::line_end:
      return text::check_form_line_end;
    case SummaryDefect::one_line:
      return text::check_form_one_line;
    case SummaryDefect::none:
    case SummaryDefect::number:
      break;
  }
  return text::check_form_number;
}

// The program writes 19 bytes at most. A summary shorter than this is read
// whole; a longer one has a defect within its start (a line too long to be
// either line, or a third line), and that start is judged instead.
constexpr std::size_t kSummaryLimit = 4096;

// Judges the summary in stages, each needing the one before: present, a regular file, readable,
// well formed, and only then its values. A stage that fails writes one finding and returns, so
// `stated` is printed by write_whole only after all of them passed.
void find_info(const Series& series, FolderReader& folder, Findings& found, long long& stated) {
  // Each call counts a finding, so it is called once per line written and not ahead of time.
  const auto head = [&]() -> Out& { return found.line() << kSummaryName << ": "; };
  if (!series.info) {
    head() << text::reason_missing << '\n';
    return;
  }
  if (*series.info != EntryType::file) {
    head() << (*series.info == EntryType::folder ? text::reason_folder : text::reason_not_regular) << '\n';
    return;
  }
  std::string bytes;
  const sys::Result r = folder.read_start(kSummaryName, bytes, kSummaryLimit);
  // Where the listing took it for a file, the read tells what it is.
  if (r.fail == sys::Fail::not_regular) {
    head() << text::reason_not_regular << '\n';
    return;
  }
  if (!r.ok()) {
    Out& out = head();
    out << text::check_info_unreadable << describe(r, out.form()) << '\n';
    return;
  }
  std::string_view second;
  // Exactly 4096 bytes read counts as cut short, even if the file ends there; 4095 counts as
  // whole.
  const SummaryDefect defect = read_summary(bytes, bytes.size() < kSummaryLimit, stated, second);
  if (defect != SummaryDefect::none) {
    head() << text::check_info_form << defect_text(defect) << '\n';
    return;
  }
  // Each kind is compared on its own: a stated 5 with five inputs and four outputs gives one line,
  // for the outputs.
  for (Kind k : series.present_kinds())
    if (stated != series.kinds[k].length())
      head() << text::check_length_before << stated << text::check_length_middle << suffix(k)
             << text::check_length_kind << series.kinds[k].length() << text::check_length_after << '\n';
  if (second != "2000") head() << text::check_not_2000 << '\n';
}

void find_sources_and_half_done(const Series& series, Findings& found) {
  std::vector<std::string> half;
  for (int t = 0; t < kTasks; ++t) {
    std::vector<const Source*> left;
    for (const Source& s : series.sources[t]) {
      if (const HalfDoneLink* link = series.half_done_of(t, s.index))
        half.push_back(s.name + " -> " + std::string(target_name(link->seq, link->kind).view()));
      else
        left.push_back(&s);
    }
    if (left.empty()) continue;
    Out& out = found.line();
    std::string names = left.front()->name;
    if (left.size() > 1) names.append(text::range_to.in(out.form())).append(left.back()->name);
    out << fill(text::check_sources_left, out.form(), names, left.size()) << '\n';
  }
  std::vector<std::string> temps = series.temps;
  std::sort(temps.begin(), temps.end());
  for (const std::string& name : temps)
    found.line() << name << ": " << text::check_temp << sys::remove_command(name) << '\n';
  std::sort(half.begin(), half.end());
  for (const std::string& pair : half) found.line() << pair << ": " << text::check_half_done << '\n';
}

// Series names that are one file, each group on a line: the file would be
// counted under each of its names.
void find_names_of_one_file(const Series& series, Findings& found) {
  for (const auto& group : series.one_file) {
    std::vector<std::string> names;
    names.reserve(group.size());
    for (const ListedName& n : group) names.emplace_back(n.name().view());
    std::sort(names.begin(), names.end());
    Out& out = found.line();
    for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << names[i];
    out << ": " << text::check_one_file << '\n';
  }
}

void find_not_files(const Series& series, Findings& found) {
  for (Kind kind : kKinds)
    for (const OddEntry& e : series.kinds[kind].odd) {
      // An odd name that is a regular file is no finding here; if it shares its number with
      // another name, find_twice reports it.
      if (e.type == EntryType::file) continue;
      Out& out = found.line() << e.name << ": ";
      if (!e.type)
        out << text::check_dangling;
      else
        out << (*e.type == EntryType::folder ? text::reason_folder : text::reason_not_regular);
      out << '\n';
    }
}

// The names that read as one number, and how many they are.
void write_names(std::vector<std::string> names, Findings& found) {
  std::sort(names.begin(), names.end());
  Out& out = found.line();
  for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << names[i];
  out << ": " << fill(text::check_same_number, out.form(), names.size()) << '\n';
}

// Reports each number held by more than one name, for targets and then for sources. A target's
// names are gathered from the odd entries: if `times` is 2 and one odd name matches, the canonical
// name is added as the second; if two match, nothing is added.
void find_twice(const Series& series, Findings& found) {
  for (Kind kind : kKinds) {
    const KindPresent& k = series.kinds[kind];
    for (const auto& [seq, times] : k.twice) {
      std::vector<std::string> names;
      for (const OddEntry& e : k.odd)
        if (e.seq == seq && !e.exact_bytes) names.push_back(e.name);
      // The one name not among the odd ones is the canonical one.
      if (names.size() < static_cast<std::size_t>(times)) names.emplace_back(target_name(seq, kind).view());
      write_names(std::move(names), found);
    }
  }
  for (const auto& task : series.sources)
    for (const Source& s : task)
      if (!s.other.empty()) {
        // `other` does not include the source's own name, so that is added to complete the line.
        std::vector<std::string> names = s.other;
        names.push_back(s.name);
        write_names(std::move(names), found);
      }
}

// Called only when there is no finding; find_gaps has then seen no hole, which is what lets the
// ranges start at 1.
void write_whole(const Series& series, long long stated, Out& out) {
  for (Kind k : series.present_kinds()) {
    write_range(out, 1, series.kinds[k].length(), k);
    out << ", ";
  }
  out << kSummaryName << ' ' << stated << '\n';
}

}  // namespace

int check_folder(FolderReader& folder, Out& out, Out& err, bool closing_line) {
  const std::optional<Series> listed = Series::list(folder);
  if (!listed) {
    write_error(err, text::check_unlisted);
    return kRefused;
  }
  const Series& series = *listed;

  Findings found(out);
  const bool has_series = !series.present_kinds().empty();
  long long stated = 0;
  const std::vector<std::int32_t> all = all_numbers(series);
  if (has_series) {
    find_gaps(series, all, found);
    if (series.present_kinds().size() == 2)
      for (Kind k : kKinds) find_unpaired(series, k, found);
    find_info(series, folder, found, stated);
  }
  find_other_case(series, all, found);
  find_sources_and_half_done(series, found);
  find_names_of_one_file(series, found);
  find_not_files(series, found);
  find_twice(series, found);
  if (!has_series) found.line() << text::check_no_series << '\n';
  if (found.count() == 0 && closing_line) write_whole(series, stated, out);
  out.flush();
  return found.count() == 0 ? kDone : kFailed;
}

}  // namespace renumber
