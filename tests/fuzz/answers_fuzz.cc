// Arbitrary bytes through the whole run, against a folder that exists only
// in memory. The first byte shapes the folder: whether it can be listed
// (fully, not at all, or breaking off half way) and whether renames of files
// present fail (target taken, denied, an error of the OS's own). The rest
// are the answers. Checks what must hold whatever is typed:
// - a run whose tasks leave 0..99 renames nothing and writes no summary;
// - every rename has the source and target names of its task, index and
//   number, and numbers never pass 2147483647;
// - every file of every task ends up either renamed or in exactly one
//   message, and the message's reason is the truth about that file;
// - the renames tried follow the files present, never the counts;
// - the source files present, as the pass names them, that the answers leave
//   out are named, one line per task, exactly when the folder was listed;
// - an answer that is not one whole 32-bit number, a negative count, the end
//   of the input before an answer that is used, anything after the last
//   answer on its line, tasks outside 0..99 or counts past 2147483647 in all
//   refuse the run: no rename, no summary, exit 2, one line; so does a
//   source missing where a look-alike of it in other padding is listed;
// - a stated number of files other than the counts' sum is said once;
// - exit 0 exactly when no failure was reported.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../text_sink.h"
#include "questions.h"
#include "run.h"
#include "text_io.h"

namespace {

using namespace renumber;

// A source name exactly as the program writes it: its task and index.
bool read_source(const std::string& name, int& task, long long& index) {
  const NameReading r = read_name(name);
  if (r.what != NameReading::What::source || r.spelling != Spelling::exact) return false;
  task = r.task;
  index = r.number;
  return true;
}

// A target name of `kind` exactly as the program writes it: its number.
bool read_target(const std::string& name, Kind kind, long long& seq) {
  const NameReading r = read_name(name);
  if (r.what != NameReading::What::target || r.kind != kind || r.spelling != Spelling::exact) return false;
  seq = r.number;
  return true;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Files 1..run(t) of each task exist, and for some tasks one far out. The
// far one is named unpadded, so below 10 it is a look-alike of the pass's
// name and not the file the answers mean.
long long run_of(long long task) { return (task * 37) % 200; }
long long far_of(long long task) { return task % 5 == 0 ? 1 + (task * 7919 * 7919) % (INT_MAX - 1) : 0; }
bool present(long long task, long long index) {
  return index <= run_of(task) || (index == far_of(task) && index >= 10);
}

enum class FolderListing { full, none, breaks_off };

class MemoryFolder : public Folder {
 public:
  MemoryFolder(const Answers& p, FolderListing listing, bool failures)
      : p_(p), listing_(listing), failures_(failures) {}

  // What a rename of a present file meets.
  sys::Result truth(long long index) const {
    if (!failures_) return {};
    if (index % 11 == 0) return {sys::Fail::exists, 17};
    if (index % 13 == 0) return {sys::Fail::denied, 13};
    if (index % 17 == 0) return {sys::Fail::other, 5};
    return {};
  }

  sys::Result rename(const char* from, const char* to) override {
    ++calls_;
    int task;
    long long index;
    check(read_source(from, task, index), "source name");
    long long seq = std::strtoll(to + 1, nullptr, 10);
    check(from == source_name(task, index).view() && to == target_name(seq, p_.kind).view(),
          "names of the naming scheme");
    check(seq == first_seq(task) + index - 1 && seq <= INT_MAX, "number of the file");
    check(tried_.insert({task, index}).second, "a file tried twice");
    if (!present(task, index)) return {sys::Fail::missing, 2};
    sys::Result r = truth(index);
    if (r.ok()) renamed_.insert({task, index});
    return r;
  }

  std::optional<sys::FileId> file_id(const char*) override { return std::nullopt; }
  std::optional<sys::EntryType> followed_type(const char*) override { return sys::EntryType::file; }
  // The folder holds no .info, so no old count is said.
  sys::Result read_start(const char*, std::string& text, std::size_t) override {
    text.clear();
    return {sys::Fail::missing, 2};
  }
  bool list(const std::function<void(const sys::ListedEntry&)>& each) override {
    listed_ = true;
    if (listing_ == FolderListing::none) return false;
    // Breaking off, it has passed on only some of the names.
    for (const auto& [name, first_half] : names())
      if (listing_ == FolderListing::full || first_half) each({name, sys::EntryType::file, 0});
    return listing_ == FolderListing::full;
  }

  // Every name present, made once; and whether it is in the first half of
  // its task's run.
  static const std::vector<std::pair<std::string, bool>>& names() {
    static const std::vector<std::pair<std::string, bool>> all = [] {
      std::vector<std::pair<std::string, bool>> v;
      char name[64];
      for (int t = 0; t < kTasks; ++t) {
        for (long long f = 1; f <= run_of(t); ++f) {
          v.emplace_back(source_name(t, f).view(), f <= run_of(t) / 2);
        }
        // Unpadded: below 10 not the name the pass builds, so not the file.
        if (far_of(t)) {
          std::snprintf(name, sizeof name, "%02d-%lld.txt", t, far_of(t));
          v.emplace_back(name, false);
        }
      }
      return v;
    }();
    return all;
  }

  sys::Result open_to_changes() override { return {}; }

  sys::Result write_summary(std::string_view text) override {
    ++summaries_;
    check(text == std::to_string(p_.stated_files) + "\n2000\n", "summary text");
    return {};
  }

  long long first_seq(long long task) const {
    long long seq = 1;
    for (long long t = p_.first_task; t < task; ++t) seq += std::max(p_.counts[t], 0);
    return seq;
  }

  const Answers& p_;
  FolderListing listing_;
  bool failures_;
  bool listed_ = false;
  long long calls_ = 0, summaries_ = 0;
  std::set<std::pair<long long, long long>> tried_, renamed_;
};

// "renumber: A[ ~ B] -> C[ ~ D]: reason" for files first..last of a task.
struct Line {
  int task = 0;
  long long first = 0, last = 0, seq_first = 0, seq_last = 0;
  std::string reason;
};

Line parse_line(const std::string& line, Kind kind) {
  Line l;
  std::string rest = line;
  check(rest.rfind("renumber: ", 0) == 0, "message prefix");
  rest.erase(0, 10);
  std::size_t arrow = rest.find(" -> "), colon = rest.find(": ", arrow);
  check(arrow != std::string::npos && colon != std::string::npos, "message shape");
  std::string from = rest.substr(0, arrow), to = rest.substr(arrow + 4, colon - arrow - 4);
  l.reason = rest.substr(colon + 2);
  auto split = [](const std::string& s) {
    std::size_t t = s.find(" ~ ");
    return t == std::string::npos ? std::make_pair(s, s) : std::make_pair(s.substr(0, t), s.substr(t + 3));
  };
  auto [a, b] = split(from);
  auto [c, d] = split(to);
  int task_b = -1;
  check(read_source(a, l.task, l.first) && read_source(b, task_b, l.last), "message names");
  check(task_b == l.task && l.first <= l.last, "a range within one task");
  check(read_target(c, kind, l.seq_first) && read_target(d, kind, l.seq_last), "targets");
  check(l.seq_last - l.seq_first == l.last - l.first, "ranges of equal length");
  return l;
}

std::string reason_of(const sys::Result& r) {
  return describe(r, TextForm{Language::korean, Encoding::utf8});
}

// Files of one task named as left out: the first, the last, how many.
struct LeftOut {
  long long first = 0, last = 0, count = 0;
  bool operator==(const LeftOut& o) const { return first == o.first && last == o.last && count == o.count; }
};

// "renumber: A[ ~ B], N개: ..." for task `task`; false for any other line.
bool parse_left_out(const std::string& line, int& task, LeftOut& l) {
  std::size_t comma = line.find(", ");
  if (line.find(" -> ") != std::string::npos || comma == std::string::npos) return false;
  std::string names = line.substr(10, comma - 10);
  std::size_t tilde = names.find(" ~ ");
  std::string a = names.substr(0, tilde), b = tilde == std::string::npos ? a : names.substr(tilde + 3);
  int task_b = -1;
  check(read_source(a, task, l.first) && read_source(b, task_b, l.last) && task == task_b, "left-out names");
  l.count = std::strtoll(line.c_str() + comma + 2, nullptr, 10);
  check(line.find("개: ", comma) != std::string::npos, "left-out count");
  return true;
}

// What the note must say of task `t`: the files present under the names the
// pass builds (the far one only where its index has two digits or more),
// past what the answers cover.
LeftOut expected_left_out(const Answers& p, long long t) {
  const bool in_run = t >= p.first_task && t < p.end_task();
  const long long covered = in_run ? std::max(p.counts[t], 0) : 0;
  LeftOut l;
  auto add = [&](long long i) {
    if (i <= covered) return;
    l.first = l.count ? std::min(l.first, i) : i;
    l.last = std::max(l.last, i);
    ++l.count;
  };
  for (long long i = 1; i <= run_of(t); ++i) add(i);
  if (far_of(t) >= 10 && far_of(t) > run_of(t)) add(far_of(t));
  return l;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Whether `t` is one whole number within 32 bits, as an answer must be.
bool whole_number(const std::string& t, long long& v) {
  std::size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size() || t.find_first_not_of("0123456789", i) != std::string::npos) return false;
  const std::size_t digits = t.find_first_not_of('0', i);
  if (digits != std::string::npos && t.size() - digits > 10) return false;
  v = std::strtoll(t.c_str() + i, nullptr, 10) * (t[0] == '-' ? -1 : 1);
  return v >= INT_MIN && v <= INT_MAX;
}

// The answers as the rule reads them, apart from the program's reader: the
// tokens between blanks, a byte order mark at the start skipped. False when
// they refuse the run, with `why`: the tasks leave 0..99, or add up past the
// largest number, or else (unreadable, negative, ended, more on the line).
bool model_answers(const std::string& input, std::vector<long long>& values, Refusal::Why& why) {
  const std::size_t from = input.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::vector<std::pair<std::string, std::size_t>> tokens;  // each with where it ends
  for (std::size_t i = from; i < input.size();) {
    if (is_blank(input[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < input.size() && !is_blank(input[end])) ++end;
    tokens.emplace_back(input.substr(i, end - i), end);
    i = end;
  }
  why = Refusal::none;
  std::size_t wanted = 4;
  for (std::size_t k = 0; k < wanted; ++k) {
    long long v = 0;
    // Without tasks the input may end before the first task's number.
    if (k == 3 && k == tokens.size() && values[2] <= 0) {
      wanted = 3;
      break;
    }
    why = Refusal::unreadable;
    if (k >= tokens.size() || !whole_number(tokens[k].first, v)) return false;
    // The kind and the first task are no counts.
    if (v < 0 && k != 0 && k != 3) return false;
    why = Refusal::none;
    values.push_back(v);
    if (k == 3) {
      why = Refusal::out_of_range;
      if (values[2] > 0 && (v < 0 || v + values[2] - 1 > 99)) return false;
      why = Refusal::none;
      wanted += static_cast<std::size_t>(values[2]);
    }
  }
  const std::size_t line_end = input.find('\n', tokens[wanted - 1].second);
  for (std::size_t i = tokens[wanted - 1].second; i < std::min(line_end, input.size()); ++i)
    if (!is_blank(input[i])) {
      why = Refusal::unreadable;
      return false;
    }
  long long total = 0;
  for (std::size_t k = 4; k < values.size(); ++k) total += values[k];
  why = total > INT_MAX ? Refusal::too_many : Refusal::none;
  return why == Refusal::none;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const FolderListing listing = static_cast<FolderListing>(data[0] % 3);
  const bool failures = (data[0] / 3) % 2 == 1;
  const std::string answers(reinterpret_cast<const char*>(data + 1), size - 1);

  // The dialogue's answers, to know what the run was asked for.
  Answers p;
  Discard dropped;
  Out quiet(dropped, TextForm{Language::korean, Encoding::utf8});
  std::istringstream in1(answers);
  Refusal refusal;
  const Asked asked = ask(in1, quiet, p, refusal);
  std::vector<long long> values;
  Refusal::Why why = Refusal::none;
  const bool accepted = model_answers(answers, values, why);
  check(accepted == (asked != Asked::answer_refused), "the answers refused exactly as the rule says");
  check((why == Refusal::out_of_range) == (refusal.why == Refusal::out_of_range),
        "tasks outside 0..99 refused");
  check((why == Refusal::too_many) == (refusal.why == Refusal::too_many), "a total past 2147483647 refused");
  if (asked == Asked::all) {
    // The kind is kept as the answer reads, not as typed.
    check(!values.empty() && p.kind == kind_from_answer(static_cast<int>(values[0])), "the kind's answer");
    const int read[] = {0, p.stated_files, p.task_count, p.first_task};
    for (std::size_t k = 1; k < values.size(); ++k)
      check(values[k] == (k < 4 ? read[k] : p.counts[p.first_task + k - 4]), "the answers' values");
  }

  MemoryFolder folder(p, listing, failures);
  std::istringstream in2(answers);
  rt::TextSink err_text;
  Out out(dropped, TextForm{Language::korean, Encoding::utf8}),
      err(err_text, TextForm{Language::korean, Encoding::utf8});
  const int status = run(in2, out, err, folder);

  // A folder listed whole that holds none of the run's files: each present
  // file is its task's run, or the far one where its name is the one the
  // pass builds (10 and up: below that it lacks the leading zero).
  bool holds_any = asked != Asked::all || total_files(p) <= 0 || listing != FolderListing::full;
  for (long long t = p.first_task; asked == Asked::all && t < p.end_task() && !holds_any; ++t)
    holds_any = p.counts[t] > 0 && (run_of(t) > 0 || (far_of(t) >= 10 && far_of(t) <= p.counts[t]));
  // A far file below 10 that the answers cover where its canonical name is
  // missing stands in for it: the run changes nothing.
  bool stand_in = false;
  for (long long t = p.first_task; asked == Asked::all && listing == FolderListing::full && t < p.end_task();
       ++t)
    stand_in = stand_in || (far_of(t) > run_of(t) && far_of(t) < 10 && far_of(t) <= p.counts[t]);
  if (asked != Asked::all || !holds_any || stand_in) {
    check(asked != Asked::input_unreadable, "a string cannot fail to be read");
    check(status == kRefused, "refused run must exit 2");
    check(folder.calls_ == 0 && folder.summaries_ == 0, "refused run renamed or wrote something");
    check(std::count(err_text.text.begin(), err_text.text.end(), '\n') == 1 && err_text.text.back() == '\n',
          "a refusal is one line");
    return 0;
  }
  check(p.task_count <= 0 || (p.first_task >= 0 && p.end_task() - 1 <= 99), "tasks outside 0..99");
  check(folder.summaries_ == 1, "summary written once");

  // Every file in exactly one message, or renamed; and the reason true.
  const Kind kind = p.kind;
  const bool trusted_listing = listing == FolderListing::full;
  std::map<long long, long long> reported;  // per task, files in messages
  std::set<std::pair<long long, long long>> starts;
  std::map<int, LeftOut> left_out;
  bool failure_reported = false;
  std::istringstream lines(err_text.text);
  int stated_notes = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("renumber: .info에 적는 파일 수는 ", 0) == 0) {
      check(line == "renumber: .info에 적는 파일 수는 " + std::to_string(p.stated_files) +
                        "개이지만, task마다의 개수를 더하면 " + std::to_string(total_files(p)) + "개입니다",
            "the stated count's note names both numbers");
      ++stated_notes;
      continue;
    }
    if (line.find("-u") != std::string::npos) {
      check(folder.renamed_.empty(), "a folder that renamed files looked renamed already");
      continue;
    }
    int left_task;
    LeftOut left;
    if (parse_left_out(line, left_task, left)) {
      check(left_out.emplace(left_task, left).second, "two left-out lines for one task");
      continue;
    }
    failure_reported = true;
    Line l = parse_line(line, kind);
    check(l.task >= p.first_task && l.task < p.end_task() && l.last <= p.counts[l.task],
          "a message for a file outside the run");
    check(l.seq_first == folder.first_seq(l.task) + l.first - 1, "message numbers");
    check(starts.insert({l.task, l.first}).second, "two messages for one file");
    reported[l.task] += l.last - l.first + 1;
    for (long long f = l.first; f <= l.last && f <= l.first + 300; ++f)
      check(!folder.renamed_.count({l.task, f}), "a message for a file that was renamed");
    // A reason checked at both ends: a run of files shares it.
    for (long long f : {l.first, l.last}) {
      const bool tried = folder.tried_.count({l.task, f}) != 0;
      if (!tried) {
        if (l.reason == reason_of({sys::Fail::missing, 0}))
          check(trusted_listing && !present(l.task, f), "a present file was passed over");
        else
          check(!trusted_listing && l.reason == reason_of({sys::Fail::not_tried, 0}),
                "a file not tried is missing, or given up where the folder cannot be listed");
      } else {
        sys::Result truth = present(l.task, f) ? folder.truth(f) : sys::Result{sys::Fail::missing, 2};
        check(l.reason == reason_of(truth), "the reason of a tried file");
      }
    }
  }
  for (long long t = p.first_task; t < p.end_task(); ++t) {
    if (p.counts[t] <= 0) continue;
    long long renamed = 0;
    for (auto& [task, index] : folder.renamed_) renamed += task == t;
    check(reported[t] + renamed == p.counts[t], "messages and renames add up to the count");
  }
  // What it costs: the files present, and a bounded run of tries per task
  // where the folder cannot be listed.
  long long bound = 0;
  for (long long t = p.first_task; t < p.end_task(); ++t)
    if (p.counts[t] > 0) bound += std::min<long long>(p.counts[t], run_of(t) + 1 + 64) + (far_of(t) != 0);
  check(folder.calls_ <= bound, "renames tried beyond the files present");
  check(folder.listed_, "a forward run lists the folder");
  for (int t = 0; t < kTasks; ++t) {
    LeftOut want = trusted_listing ? expected_left_out(p, t) : LeftOut{};
    auto it = left_out.find(t);
    check(it == left_out.end() ? want.count == 0 : it->second == want, "the files left out, named");
  }
  check(stated_notes == (p.stated_files != total_files(p) ? 1 : 0),
        "a stated count other than the counts' sum is said once, and only then");
  check((status == kDone) == !failure_reported, "exit 0 exactly when no failure was reported");
  check(status == kDone || status == kFailed, "exit status of a run");
  return 0;
}
