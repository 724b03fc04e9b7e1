#include "renumber.h"

#include <algorithm>
#include <array>
#include <charconv>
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

char* put(char* p, std::string_view s) { return std::copy(s.begin(), s.end(), p); }

char* put(char* p, long long v) { return std::to_chars(p, p + 20, v).ptr; }

// "%02d-%02d.txt"; the task is 0..99 and the index at least 1.
void source_name(char* buf, long long task, long long index) {
  char* p = buf;
  if (task < 10) *p++ = '0';
  p = put(p, task);
  *p++ = '-';
  if (index < 10) *p++ = '0';
  p = put(put(p, index), ".txt");
  *p = '\0';
}

void target_name(char* buf, long long seq, const char* suffix) {
  char* p = put(buf, ".");
  p = put(put(p, seq), suffix);
  *p = '\0';
}

// The names of one run's files: where each file of each task comes from and
// goes to, in the run's direction.
class Naming {
 public:
  Naming(const Params& p, Direction dir) : suffix_(p.mode == 1 ? ".in" : ".out"), dir_(dir) {
    long long seq = 1;
    for (long long t = p.st; t < static_cast<long long>(p.st) + p.m; ++t) {
      first_seq_[t] = seq;
      seq += std::max(p.cnt[t], 0);
    }
  }

  const char* suffix() const { return suffix_; }
  long long seq(long long task, long long index) const { return first_seq_[task] + index - 1; }

  void from(char* buf, long long task, long long index) const {
    name(buf, task, index, dir_ == Direction::undo);
  }
  void to(char* buf, long long task, long long index) const {
    name(buf, task, index, dir_ == Direction::forward);
  }

 private:
  void name(char* buf, long long task, long long index, bool target) const {
    if (target)
      target_name(buf, seq(task, index), suffix_);
    else
      source_name(buf, task, index);
  }

  const char* suffix_;
  Direction dir_;
  std::array<long long, kTasks> first_seq_{};
};

// The files of the run present in the folder, as task and index, found by
// listing it once.
class Listing {
 public:
  // Nothing when the folder could not be listed.
  static std::optional<Listing> of(Folder& folder, const Params& p, const Naming& naming, Direction dir) {
    Listing l;
    auto in_run = [&](long long task, long long index) {
      return task >= p.st && task < static_cast<long long>(p.st) + p.m && index >= 1 && index <= p.cnt[task];
    };
    auto note = [&](long long task, long long index) {
      if (in_run(task, index)) l.present_[task].push_back(static_cast<std::int32_t>(index));
    };
    bool listed = folder.list([&](std::string_view name) {
      if (dir == Direction::forward) {
        int task;
        long long index;
        if (parse_source_name(name, task, index)) note(task, index);
      } else {
        long long seq;
        if (parse_target_name(name, naming.suffix(), seq)) l.locate(p, naming, seq, note);
      }
    });
    if (!listed) return std::nullopt;
    for (auto& v : l.present_) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return l;
  }

  // The first index of `task` present after `done`, or 0 if there is none.
  long long next_present(long long task, long long done) const {
    const auto& v = present_[task];
    auto it = std::upper_bound(v.begin(), v.end(), done);
    return it == v.end() ? 0 : *it;
  }

 private:
  // Calls note(task, index) for the file that sequence number `seq` is.
  template <class Note>
  static void locate(const Params& p, const Naming& naming, long long seq, Note& note) {
    for (long long t = p.st; t < static_cast<long long>(p.st) + p.m; ++t)
      if (p.cnt[t] > 0 && seq >= naming.seq(t, 1) && seq <= naming.seq(t, p.cnt[t])) {
        note(t, seq - naming.seq(t, 1) + 1);
        return;
      }
  }

  std::array<std::vector<std::int32_t>, kTasks> present_;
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
    char a[40], b[40];
    naming_.from(a, task_, first_);
    naming_.from(b, task_, last_);
    err_ << "renumber: " << a;
    if (last_ != first_) err_ << " ~ " << b;
    naming_.to(a, task_, first_);
    naming_.to(b, task_, last_);
    err_ << " -> " << a;
    if (last_ != first_) err_ << " ~ " << b;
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
    char from[40], to[40];
    naming.from(from, task, next.index);
    naming.to(to, task, next.index);
    sys::Result r = folder.rename(from, to);
    report.add(task, next.index, next.index, r);
    failures_in_a_row = r.ok() ? 0 : failures_in_a_row + 1;
    done = next.index;
  }
}

}  // namespace

bool tasks_fit(int st, int m) { return m <= 0 || (st >= 0 && static_cast<long long>(st) + m - 1 < kTasks); }

long long total_files(const Params& p) {
  long long total = 0;
  for (long long t = p.st; t < static_cast<long long>(p.st) + p.m; ++t) total += std::max(p.cnt[t], 0);
  return total;
}

Asked ask(std::istream& in, Out& out, Params& p) {
  auto read = [&](int& answer) {
    out.flush();
    in >> answer;
    return !in.bad();
  };
  auto question = [&](const Text& prompt, int& answer) {
    out << prompt;
    return read(answer);
  };
  if (!question(text::prompt_mode, p.mode) || !question(text::prompt_files, p.n) ||
      !question(text::prompt_tasks, p.m) || !question(text::prompt_start, p.st))
    return Asked::input_unreadable;
  if (!tasks_fit(p.st, p.m)) return Asked::tasks_out_of_range;
  out << text::prompt_counts;
  for (int t = p.st; p.m > 0 && t <= p.st + (p.m - 1); ++t) {
    out << text::task_before << t << text::task_after;
    if (!read(p.cnt[t])) return Asked::input_unreadable;
  }
  out.flush();
  return Asked::all;
}

std::string describe(const sys::Result& r, Encoding e) {
  using sys::Fail;
  const Text* t = nullptr;
  switch (r.fail) {
    case Fail::none:
    case Fail::other:
      break;
    case Fail::missing:
      t = &text::reason_missing;
      break;
    case Fail::exists:
      t = &text::reason_exists;
      break;
    case Fail::denied:
      t = &text::reason_denied;
      break;
    case Fail::read_only:
      t = &text::reason_read_only;
      break;
    case Fail::no_space:
      t = &text::reason_no_space;
      break;
    case Fail::not_regular:
      t = &text::reason_not_regular;
      break;
    case Fail::folder:
      t = &text::reason_folder;
      break;
    case Fail::name_too_long:
      t = &text::reason_name_too_long;
      break;
    case Fail::io:
      t = &text::reason_io;
      break;
    case Fail::busy:
      t = &text::reason_busy;
      break;
    case Fail::cross_device:
      t = &text::reason_cross_device;
      break;
    case Fail::too_many_links:
      t = &text::reason_too_many_links;
      break;
    case Fail::in_use:
      t = &text::reason_in_use;
      break;
    case Fail::path_missing:
      t = &text::reason_path_missing;
      break;
    case Fail::not_ready:
      t = &text::reason_not_ready;
      break;
    case Fail::not_tried:
      t = &text::reason_not_tried;
      break;
    case Fail::closed:
      t = &text::reason_closed;
      break;
  }
  if (t) return t->in(e);
  // The OS's words where it has some, and its code in any case.
  const std::string words = sys::reason(r, e), code = text::os_code.in(e) + std::to_string(r.code) + ")";
  return words.empty() ? code.substr(1) : words + code;
}

bool rename_all(const Params& p, Direction dir, Folder& folder, Out& err, Tally* tally) {
  const Naming naming(p, dir);
  std::optional<Listing> listing;
  if (total_files(p) > 0) listing = Listing::of(folder, p, naming, dir);
  Reporter report(err, naming);
  for (long long t = p.st; t < static_cast<long long>(p.st) + p.m; ++t)
    if (p.cnt[t] > 0) rename_task(t, p.cnt[t], listing, naming, folder, report);
  report.flush();
  if (tally) *tally = report.tally();
  return !report.failed();
}

void write_closing_line(Out& out, const Tally& tally, bool dry_run) {
  out << (dry_run ? text::closing_would_rename : text::closing_renamed) << tally.renamed
      << (dry_run ? text::closing_would_not : text::closing_not_renamed) << tally.not_renamed
      << text::closing_end << '\n';
  out.flush();
}

namespace {

int run_once(std::istream& in, Out& out, Out& err, Folder& folder, Direction dir, Tally* tally) {
  Params p;
  switch (ask(in, out, p)) {
    case Asked::all:
      break;
    case Asked::tasks_out_of_range:
      err << "renumber: " << text::range_before << p.st << " ~ " << static_cast<long long>(p.st) + p.m - 1
          << text::range_after << '\n';
      err.flush();
      return kRefused;
    case Asked::input_unreadable:
      err << "renumber: " << text::input_failed << describe(input_failure(in), err.encoding()) << '\n';
      err.flush();
      return kRefused;
  }
  long long total = total_files(p);
  if (total > INT_MAX) {
    err << "renumber: " << text::total_before << total << text::total_after << '\n';
    err.flush();
    return kRefused;
  }

  bool ok = rename_all(p, dir, folder, err, tally);
  out.flush();

  if (dir == Direction::forward) {
    char summary[32];
    char* e = put(put(summary, p.n), "\n2000\n");
    sys::Result r = folder.write_summary(std::string_view(summary, static_cast<std::size_t>(e - summary)));
    if (!r.ok()) {
      err << "renumber: .info: " << text::summary_failed << describe(r, err.encoding()) << '\n';
      err.flush();
      ok = false;
    }
  }
  return ok ? kDone : kFailed;
}

}  // namespace

int run(std::istream& in, Out& out, Out& err, Folder& folder, Direction dir, Tally* tally) {
  return finish_output(out, err, run_once(in, out, err, folder, dir, tally));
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
