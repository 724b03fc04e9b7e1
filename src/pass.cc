// The rename pass: each task's files in order, their failures in runs.
#include "pass.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "sys_interrupt.h"
#include "text_io.h"

namespace renumber {

namespace {

// Without a listing, a task is tried file by file; after this many numbers
// in a row where neither of a file's names is there, the rest of it is given
// up, so that a count far beyond the files present never costs a system call
// per number. A file that is there, under its old name or under its new one
// (renamed by a run cut short), keeps the task going.
constexpr int kFailuresBeforeGivingUp = 64;

// The next file of a task to try, after files 1..dealt_with. With a listing,
// only the files present are tried, and everything between them is missing.
// Without one, every file is tried in turn until too many have failed in a
// row; the rest is then not tried.
struct NextTry {
  std::optional<long long> index;  // none: no more tries in this task
  // Why the files passed over before `index` (or, with no index, up to the
  // count) are not renamed.
  sys::Fail skipped_reason;
};

NextTry next_to_try(const PassListing* listing, long long task, long long count, long long dealt_with,
                    int failures_in_a_row) {
  if (listing) {
    const std::optional<long long> next = listing->next_after(task, dealt_with);
    if (!next || *next > count) return {std::nullopt, sys::Fail::missing};
    return {next, sys::Fail::missing};
  }
  if (failures_in_a_row >= kFailuresBeforeGivingUp || dealt_with >= count)
    return {std::nullopt, sys::Fail::not_tried};
  return {dealt_with + 1, sys::Fail::none};
}

bool same_reason(const sys::Result& a, const sys::Result& b) {
  return a.fail == b.fail && a.both_names == b.both_names && a.other_name == b.other_name &&
         (a.fail != sys::Fail::other || a.code == b.code);
}

// Takes the results of a task's files in order and writes each run of
// neighbouring files that failed for the same reason as one line.
class Reporter {
 public:
  Reporter(Out& err, const Naming& naming) : err_(err), naming_(naming) {}

  // Files first..last of `task` all ended with `r`.
  void add(long long task, long long first, long long last, const sys::Result& r) {
    if (open_ && (task != open_->task || first != open_->last + 1 || !same_reason(r, open_->result))) flush();
    (r.ok() ? tally_.renamed : tally_.not_renamed) += last - first + 1;
    if (r.ok() && naming_.forward()) {
      // The pass goes up the series.
      if (tally_.lowest.view().empty()) tally_.lowest = naming_.to(task, first);
      tally_.highest = naming_.to(task, last);
      const auto from = static_cast<std::int32_t>(naming_.seq(task, first)),
                 to = static_cast<std::int32_t>(naming_.seq(task, last));
      if (!tally_.targets.empty() && tally_.targets.back().last + 1 == from)
        tally_.targets.back().last = to;
      else
        tally_.targets.push_back({from, to});
    }
    if (r.ok()) return;
    if (open_)
      open_->last = last;
    else
      open_ = FailedFiles{task, first, last, r};
  }

  // Writes the line of the failures not yet written.
  void flush() {
    if (!open_) return;
    const FailedFiles f = *open_;
    open_.reset();
    any_failed_ = true;
    write_error(err_, name_range(naming_.from(f.task, f.first), naming_.from(f.task, f.last), err_.form()),
                " -> ", name_range(naming_.to(f.task, f.first), naming_.to(f.task, f.last), err_.form()),
                ": ", describe(f.result, err_.form()));
  }

  bool any_failed() const { return any_failed_; }
  const Tally& tally() const { return tally_; }

 private:
  // Neighbouring files of one task that failed for one reason.
  struct FailedFiles {
    long long task, first, last;
    sys::Result result;
  };

  Out& err_;
  const Naming& naming_;
  Tally tally_;
  std::optional<FailedFiles> open_;  // the line being gathered
  bool any_failed_ = false;
};

// The name other than its rename's own that the file to rename is one file
// with: going forward a target of the source, going back a source of the
// target.
std::optional<Name> already_under(const std::vector<HalfDoneLink>& links, const Naming& naming,
                                  long long task, long long index) {
  const long long seq = naming.seq(task, index);
  return naming.forward() ? other_target(links, task, index, naming.kind(), seq)
                          : other_source(links, naming.kind(), seq, task, index);
}

// The rename of `task`'s file `index`, which the listing shows under its
// canonical name or in another letter case only.
sys::Result listed_rename(const PassListing& listing, long long task, long long index, const Naming& naming,
                          Folder& folder) {
  // The mount may take the canonical name for the other one, which is not
  // the program's.
  if (const LooseName* loose = listing.only_other_case(task, index))
    return {sys::Fail::other_case, 0, loose->name};
  // A file already under another name of the kind it goes to (not its own:
  // that is a rename the run finishes) would end up under both; it is left
  // as it is, for the user to see to.
  if (const std::optional<Name> other = already_under(listing.half_done, naming, task, index))
    return {sys::Fail::linked_elsewhere, 0, std::string(other->view())};
  return folder.rename(naming.from(task, index).c_str(), naming.to(task, index).c_str());
}

// A rename tried where the folder could not be listed, and whether one of
// the file's two names was seen there: its old one, or its new one after a
// run cut short.
struct UnlistedTry {
  sys::Result result;
  bool name_seen;
};

// A file of more than one name, where the folder could not be listed: it may
// be a rename cut in two by a run with other answers, and renamed it would
// end up under both (input and output, two sources, or two numbers). The
// names a look can find are its own new one (its own rename cut in two,
// which the folder's rename finishes or says why not) and the other kind's
// of its number. Going forward, a file under the other kind's name is left
// and said as a listed folder says it; going back, that name is no source,
// and a listed folder takes the file back too. Any name that these do not
// account for cannot be seen: the file is left and said.
sys::Result rename_of_many_names(const sys::FileId& file, long long task, long long index,
                                 const Naming& naming, Folder& folder) {
  const auto is_the_file = [&](const Name& n) {
    const std::optional<sys::FileId> id = folder.file_id(n.c_str());
    return id && *id == file;
  };
  const Name to = naming.to(task, index);
  const Name other_kinds = target_name(naming.seq(task, index), other_kind(naming.kind()));
  std::uint64_t seen = is_the_file(to) ? 2 : 1;
  if (is_the_file(other_kinds)) {
    if (naming.forward()) return {sys::Fail::linked_elsewhere, 0, std::string(other_kinds.view())};
    ++seen;
  }
  if (seen < file.names) return {sys::Fail::unseen_name, 0};
  return folder.rename(naming.from(task, index).c_str(), to.c_str());
}

// The rename of `task`'s file `index` where the folder could not be listed:
// a look at the old name first, and after a missing one a look at the new.
UnlistedTry unlisted_rename(long long task, long long index, const Naming& naming, Folder& folder) {
  const Name from = naming.from(task, index), to = naming.to(task, index);
  const std::optional<sys::FileId> file = folder.fresh_file_id(from.c_str());
  if (file && file->names > 1) return {rename_of_many_names(*file, task, index, naming, folder), true};
  sys::Result r = folder.rename(from.c_str(), to.c_str());
  // A file renamed already, by a run cut short.
  const bool seen = file || (r.fail == sys::Fail::missing && folder.file_id(to.c_str()));
  return {std::move(r), seen};
}

// How the files of a task went: to the task's end, or the pass is to stop.
enum class TaskEnd {
  whole,
  refused,      // at its first rename, which the folder lets be done only under a lock it cannot take
  interrupted,  // an interrupt came before the next rename
};

// Renames the files of `task`, until the pass is to stop.
TaskEnd rename_task(long long task, long long count, const PassListing* listing, const Naming& naming,
                    Folder& folder, Reporter& report) {
  long long dealt_with = 0;
  int failures_in_a_row = 0;
  for (;;) {
    // Before the files passed over are counted too: the run that finishes
    // the job counts them.
    if (sys::interrupt_requested()) return TaskEnd::interrupted;
    const NextTry next = next_to_try(listing, task, count, dealt_with, failures_in_a_row);
    const long long skipped_to = next.index ? *next.index - 1 : count;
    if (skipped_to > dealt_with) report.add(task, dealt_with + 1, skipped_to, {next.skipped_reason, 0});
    if (!next.index) return TaskEnd::whole;
    const long long index = *next.index;
    const UnlistedTry tried = listing
                                  ? UnlistedTry{listed_rename(*listing, task, index, naming, folder), true}
                                  : unlisted_rename(task, index, naming, folder);
    const sys::Result& r = tried.result;
    report.add(task, index, index, r);
    if (r.fail == sys::Fail::needs_lock && report.tally().renamed == 0) return TaskEnd::refused;
    failures_in_a_row = r.ok() || tried.name_seen ? 0 : failures_in_a_row + 1;
    dealt_with = index;
  }
}

bool by_file(const LooseName& a, const LooseName& b) {
  return std::tie(a.task, a.index, a.name) < std::tie(b.task, b.index, b.name);
}

}  // namespace

void PassListing::sort() {
  present.sort();
  std::sort(loose.begin(), loose.end(), by_file);
}

const LooseName* PassListing::only_other_case(long long task, long long index) const {
  const LooseName key{static_cast<std::int32_t>(task), static_cast<std::int32_t>(index), {}, Spelling::exact};
  for (auto it = std::lower_bound(loose.begin(), loose.end(), key, by_file);
       it != loose.end() && it->task == task && it->index == index; ++it)
    if (it->spelling == Spelling::letter_case) {
      const auto& of_task = present.of(task);
      return std::binary_search(of_task.begin(), of_task.end(), index) ? nullptr : &*it;
    }
  return nullptr;
}

std::optional<long long> PassListing::next_after(long long task, long long dealt_with) const {
  const std::optional<long long> next = present.next_after(task, dealt_with);
  const LooseName key{
      static_cast<std::int32_t>(task), static_cast<std::int32_t>(dealt_with + 1), {}, Spelling::exact};
  for (auto it = std::lower_bound(loose.begin(), loose.end(), key, by_file);
       it != loose.end() && it->task == task && (!next || it->index < *next); ++it)
    if (it->spelling == Spelling::letter_case) return it->index;
  return next;
}

bool rename_all(const Answers& a, Direction dir, const PassListing* listing, Folder& folder, Out& err,
                Tally* tally) {
  const Naming naming(a, dir);
  Reporter report(err, naming);
  TaskEnd end = TaskEnd::whole;
  for (long long t = a.first_task; t < a.end_task() && end == TaskEnd::whole; ++t)
    if (a.counts[t] > 0) end = rename_task(t, a.counts[t], listing, naming, folder, report);
  report.flush();
  if (tally) {
    *tally = report.tally();
    tally->refused = end == TaskEnd::refused;
    tally->interrupted = end == TaskEnd::interrupted;
  }
  return !report.any_failed();
}

long long name_left_out(const Answers& a, const TaskIndices& canonical, Out& err) {
  long long named = 0;
  for (long long t = 0; t < kTasks; ++t) {
    const auto& present = canonical.of(t);
    const bool in_run = t >= a.first_task && t < a.end_task();
    const long long covered = in_run ? std::max(a.counts[t], 0) : 0;
    auto first = std::upper_bound(present.begin(), present.end(), covered);
    if (first == present.end()) continue;
    const long long left_out = present.end() - first;
    named += left_out;
    write_error(err, fill(in_run ? text::left_out : text::left_out_task, err.form(),
                          name_range(source_name(t, *first), source_name(t, present.back()), err.form()),
                          left_out, t, covered));
  }
  return named;
}

}  // namespace renumber
