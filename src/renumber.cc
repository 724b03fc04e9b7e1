#include "renumber.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace renumber {

namespace {

// Without a listing, a task is tried file by file; after this many failures
// in a row the rest of it is given up, so that a count far beyond the files
// present never costs a system call per number.
constexpr int kFailuresBeforeGivingUp = 64;

// The names of one run's files: where each file of each task comes from and
// goes to, in the run's direction.
class Naming {
 public:
  Naming(const Answers& p, Direction dir) : suffix_(target_suffix(p.kind)), dir_(dir) {
    long long seq = 1;
    for (long long t = p.first_task; t < p.end_task(); ++t) {
      first_seq_[t] = seq;
      seq += std::max(p.counts[t], 0);
    }
  }

  std::string_view suffix() const { return suffix_; }
  long long seq(long long task, long long index) const { return first_seq_[task] + index - 1; }

  Name from(long long task, long long index) const { return name(task, index, dir_ == Direction::undo); }
  Name to(long long task, long long index) const { return name(task, index, dir_ == Direction::forward); }

 private:
  Name name(long long task, long long index, bool target) const {
    return target ? target_name(seq(task, index), suffix_) : source_name(task, index);
  }

  std::string_view suffix_;
  Direction dir_;
  std::array<long long, kTasks> first_seq_{};
};

// What of the run's files the folder holds, found by listing it once.
class Listing {
 public:
  // The source files present, by task and index, in two ways: every name
  // that a rename of the pass might meet, as a filesystem may match names
  // loosely; and, apart from those, the names exactly as the pass builds
  // them, which alone count where the program counts files for the user.
  // Nothing when the folder could not be listed.
  static std::optional<Listing> of_sources(Folder& folder) {
    Listing l;
    bool listed = folder.list([&](std::string_view name) {
      int task;
      long long index;
      if (!parse_source_name(name, task, index)) return;
      l.present_[task].push_back(static_cast<std::int32_t>(index));
      if (is_built_source_name(name, task, index)) l.exact_[task].push_back(static_cast<std::int32_t>(index));
    });
    if (!listed) return std::nullopt;
    l.tidy();
    return l;
  }

  // The run's targets present, by the task and index of the source each
  // goes back to.
  static std::optional<Listing> of_targets(Folder& folder, const Answers& p, const Naming& naming) {
    Listing l;
    bool listed = folder.list([&](std::string_view name) {
      long long seq;
      if (parse_target_name(name, naming.suffix(), seq)) l.locate(p, naming, seq);
    });
    if (!listed) return std::nullopt;
    l.tidy();
    return l;
  }

  // The first index of `task` present after `done`, or 0 if there is none.
  long long next_present(long long task, long long done) const {
    const auto& v = present_[task];
    auto it = std::upper_bound(v.begin(), v.end(), done);
    return it == v.end() ? 0 : *it;
  }

  // The indices of `task` whose source names are exactly the pass's, rising.
  const std::vector<std::int32_t>& exact(long long task) const { return exact_[task]; }

 private:
  void tidy() {
    for (auto* lists : {&present_, &exact_})
      for (auto& v : *lists) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
      }
  }

  // Notes the file that sequence number `seq` is, if it is one of the run's.
  void locate(const Answers& p, const Naming& naming, long long seq) {
    for (long long t = p.first_task; t < p.end_task(); ++t)
      if (p.counts[t] > 0 && seq >= naming.seq(t, 1) && seq <= naming.seq(t, p.counts[t])) {
        present_[t].push_back(static_cast<std::int32_t>(seq - naming.seq(t, 1) + 1));
        return;
      }
  }

  std::array<std::vector<std::int32_t>, kTasks> present_, exact_;
};

// The next file of a task to try, after files 1..done have been dealt with.
// With a listing, only the files present are tried, and everything between
// them is missing. Without one, every file is tried in turn until too many
// have failed in a row; the rest is then not tried.
struct Next {
  long long index;  // 0: no more tries in this task
  sys::Fail rest;   // what the files before `index` (or up to the count) are
};

Next next_to_try(const std::optional<Listing>& listing, long long task, long long count, long long done,
                 int failures_in_a_row) {
  if (listing) {
    long long next = listing->next_present(task, done);
    return {next > count ? 0 : next, sys::Fail::missing};
  }
  if (failures_in_a_row >= kFailuresBeforeGivingUp || done >= count) return {0, sys::Fail::not_tried};
  return {done + 1, sys::Fail::none};
}

bool same_reason(const sys::Result& a, const sys::Result& b) {
  return a.fail == b.fail && (a.fail != sys::Fail::other || a.code == b.code);
}

// Takes the results of a task's files in order and writes each run of
// neighbouring files that failed for the same reason as one line.
class Reporter {
 public:
  Reporter(Out& err, const Naming& naming) : err_(err), naming_(naming) {}

  // Files first..last of `task` all ended with `r`.
  void add(long long task, long long first, long long last, const sys::Result& r) {
    if (open_ && (task != task_ || first != last_ + 1 || !same_reason(r, result_))) flush();
    (r.ok() ? tally_.renamed : tally_.not_renamed) += last - first + 1;
    if (r.ok()) return;
    if (!open_) {
      open_ = true;
      task_ = task;
      first_ = first;
      result_ = r;
    }
    last_ = last;
  }

  void flush() {
    if (!open_) return;
    open_ = false;
    failed_ = true;
    err_ << "renumber: " << naming_.from(task_, first_).view();
    if (last_ != first_) err_ << " ~ " << naming_.from(task_, last_).view();
    err_ << " -> " << naming_.to(task_, first_).view();
    if (last_ != first_) err_ << " ~ " << naming_.to(task_, last_).view();
    err_ << ": " << describe(result_, err_.encoding()) << '\n';
    err_.flush();
  }

  bool failed() const { return failed_; }
  const Tally& tally() const { return tally_; }

 private:
  Out& err_;
  const Naming& naming_;
  Tally tally_;
  bool open_ = false, failed_ = false;
  long long task_ = 0, first_ = 0, last_ = 0;
  sys::Result result_;
};

void rename_task(long long task, long long count, const std::optional<Listing>& listing, const Naming& naming,
                 Folder& folder, Reporter& report) {
  long long done = 0;
  int failures_in_a_row = 0;
  for (;;) {
    Next next = next_to_try(listing, task, count, done, failures_in_a_row);
    const long long skipped_to = next.index ? next.index - 1 : count;
    if (skipped_to > done) report.add(task, done + 1, skipped_to, {next.rest, 0});
    if (!next.index) return;
    const Name from = naming.from(task, next.index), to = naming.to(task, next.index);
    sys::Result r = folder.rename(from.c_str(), to.c_str());
    report.add(task, next.index, next.index, r);
    failures_in_a_row = r.ok() ? 0 : failures_in_a_row + 1;
    done = next.index;
  }
}

}  // namespace

bool tasks_fit(int first_task, int task_count) {
  return task_count <= 0 || (first_task >= 0 && static_cast<long long>(first_task) + task_count - 1 < kTasks);
}

long long total_files(const Answers& p) {
  long long total = 0;
  for (long long t = p.first_task; t < p.end_task(); ++t) total += std::max(p.counts[t], 0);
  return total;
}

Asked ask(std::istream& in, Out& out, Answers& p) {
  auto read = [&](int& answer) {
    out.flush();
    in >> answer;
    return !in.bad();
  };
  auto question = [&](const Text& prompt, int& answer) {
    out << prompt;
    return read(answer);
  };
  if (!question(text::prompt_mode, p.kind) || !question(text::prompt_files, p.stated_files) ||
      !question(text::prompt_tasks, p.task_count) || !question(text::prompt_start, p.first_task))
    return Asked::input_unreadable;
  if (!tasks_fit(p.first_task, p.task_count)) return Asked::tasks_out_of_range;
  out << text::prompt_counts;
  for (int t = p.first_task; p.task_count > 0 && t <= p.first_task + (p.task_count - 1); ++t) {
    out << text::task_before << t << text::task_after;
    if (!read(p.counts[t])) return Asked::input_unreadable;
  }
  out.flush();
  return Asked::all;
}

Asked ask_kind(std::istream& in, Out& out, Answers& p) {
  out << text::prompt_mode;
  out.flush();
  in >> p.kind;
  return in.bad() ? Asked::input_unreadable : Asked::all;
}

namespace {

bool pass(const Answers& p, const Naming& naming, const std::optional<Listing>& listing, Folder& folder,
          Out& err, Tally* tally) {
  Reporter report(err, naming);
  for (long long t = p.first_task; t < p.end_task(); ++t)
    if (p.counts[t] > 0) rename_task(t, p.counts[t], listing, naming, folder, report);
  report.flush();
  if (tally) *tally = report.tally();
  return !report.failed();
}

// Where the answers leave source files out, whether by a count too small or
// a task outside the run, they are named, one line per task, so that no
// file stays behind without a word. Only the names the pass builds count,
// as they do for --auto.
void name_left_out(const Answers& p, const Listing& listing, Out& err) {
  for (long long t = 0; t < kTasks; ++t) {
    const auto& present = listing.exact(t);
    const bool in_run = t >= p.first_task && t < p.end_task();
    const long long covered = in_run ? std::max(p.counts[t], 0) : 0;
    auto first = std::upper_bound(present.begin(), present.end(), covered);
    if (first == present.end()) continue;
    const long long left_out = present.end() - first;
    err << "renumber: " << source_name(t, *first).view();
    if (left_out > 1) err << " ~ " << source_name(t, present.back()).view();
    err << ", " << left_out << text::left_out << '\n';
  }
  err.flush();
}

// The counts the folder gives: its lowest task to its highest, each task as
// many files as its highest index; false when it holds no source file.
bool counts_from(const Listing& listing, Answers& p) {
  int lowest = -1, highest = -1;
  for (int t = 0; t < kTasks; ++t)
    if (!listing.exact(t).empty()) {
      if (lowest < 0) lowest = t;
      highest = t;
    }
  if (lowest < 0) return false;
  p.first_task = lowest;
  p.task_count = highest - lowest + 1;
  for (int t = lowest; t <= highest; ++t)
    p.counts[t] = listing.exact(t).empty() ? 0 : listing.exact(t).back();
  // The last target's number, so that .info covers the whole series, gaps
  // included.
  p.stated_files = static_cast<int>(std::min<long long>(total_files(p), INT_MAX));
  return true;
}

// The questions that --auto answers itself, each with its answer, so that
// the screen reads as if it had been typed.
void show_answers(const Answers& p, Out& out) {
  out << text::prompt_files << p.stated_files << '\n'
      << text::prompt_tasks << p.task_count << '\n'
      << text::prompt_start << p.first_task << '\n'
      << text::prompt_counts;
  for (int t = p.first_task; t < p.first_task + p.task_count; ++t)
    out << text::task_before << t << text::task_after << p.counts[t] << '\n';
  out.flush();
}

// The listing the pass goes by. A forward run lists the folder even when the
// counts add up to nothing, to name the files that the answers leave out.
std::optional<Listing> listing_for(const Answers& p, Direction dir, const Naming& naming, Folder& folder) {
  if (dir == Direction::forward) return Listing::of_sources(folder);
  if (total_files(p) > 0) return Listing::of_targets(folder, p, naming);
  return std::nullopt;
}

}  // namespace

bool rename_all(const Answers& p, Direction dir, Folder& folder, Out& err, Tally* tally) {
  const Naming naming(p, dir);
  return pass(p, naming, listing_for(p, dir, naming, folder), folder, err, tally);
}

void write_closing_line(Out& out, const Tally& tally, bool dry_run) {
  out << (dry_run ? text::closing_would_rename : text::closing_renamed) << tally.renamed
      << (dry_run ? text::closing_would_not : text::closing_not_renamed) << tally.not_renamed
      << text::closing_end << '\n';
  out.flush();
}

namespace {

int run_once(std::istream& in, Out& out, Out& err, Folder& folder, Direction dir, Prompts prompts,
             Counts counts, Tally* tally) {
  Answers p;
  std::optional<Listing> listing;
  Discard dropped;
  Out unheard(dropped, out.encoding());
  Out& asking = prompts == Prompts::hidden ? unheard : out;
  const Asked asked = counts == Counts::asked ? ask(in, asking, p) : ask_kind(in, asking, p);
  if (prompts == Prompts::shown_then_ended) {
    // Before any failure line or plan, so that neither starts after the
    // last question, and so that the shell's prompt does not either.
    out << '\n';
    out.flush();
  }
  switch (asked) {
    case Asked::all:
      break;
    case Asked::tasks_out_of_range:
      err << "renumber: " << text::range_before << p.first_task << " ~ " << p.end_task() - 1
          << text::range_after << '\n';
      err.flush();
      return kRefused;
    case Asked::input_unreadable:
      err << "renumber: " << text::input_failed << describe(input_failure(in), err.encoding()) << '\n';
      err.flush();
      return kRefused;
  }
  if (counts == Counts::from_folder) {
    listing = Listing::of_sources(folder);
    if (!listing || !counts_from(*listing, p)) {
      err << "renumber: " << (listing ? text::nothing_to_rename : text::auto_unlisted) << '\n';
      err.flush();
      return kRefused;
    }
    show_answers(p, asking);
  }
  long long total = total_files(p);
  if (total > INT_MAX) {
    err << "renumber: " << text::total_before << total << text::total_after << '\n';
    err.flush();
    return kRefused;
  }

  const Naming naming(p, dir);
  // --auto has listed the folder already.
  if (!listing) listing = listing_for(p, dir, naming, folder);
  bool ok = pass(p, naming, listing, folder, err, tally);
  out.flush();

  if (dir == Direction::forward) {
    sys::Result r = folder.write_summary(std::to_string(p.stated_files) + "\n2000\n");
    if (!r.ok()) {
      err << "renumber: " << kSummaryName << ": " << text::summary_failed << describe(r, err.encoding())
          << '\n';
      err.flush();
      ok = false;
    }
    if (listing) name_left_out(p, *listing, err);
  }
  return ok ? kDone : kFailed;
}

}  // namespace

int run(std::istream& in, Out& out, Out& err, Folder& folder, Direction dir, Prompts prompts, Counts counts,
        Tally* tally) {
  return finish_output(out, err, run_once(in, out, err, folder, dir, prompts, counts, tally));
}

int finish_output(Out& out, Out& err, int status) {
  out.flush();
  if (out.failed()) {
    err << "renumber: " << text::output_failed << describe(out.failure(), err.encoding()) << '\n';
    err.flush();
  }
  err.flush();
  if (status == kDone && (out.failed() || err.failed())) status = kFailed;
  return status;
}

}  // namespace renumber
