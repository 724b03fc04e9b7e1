// One run: the questions, the refusals, the pass, the summary, the status.
#include "run.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "listing.h"
#include "names.h"
#include "options.h"
#include "questions.h"
#include "rerun.h"
#include "sys_folder.h"
#include "sys_interrupt.h"
#include "text_io.h"

namespace renumber {

void RunListing::list(const Answers& a, Direction dir, Folder& folder) {
  if (dir == Direction::forward && !sources) sources = SourceListing::of(folder);
  if (dir == Direction::undo && total_files(a) > 0) targets = TargetListing::of(folder, a, Naming(a, dir));
}

const PassListing* RunListing::for_pass() const {
  return sources ? &sources->for_pass() : targets ? &targets->for_pass() : nullptr;
}

bool RunListing::none_here(const Answers& a) const {
  if (total_files(a) <= 0) return false;
  return sources ? !sources->holds_run_file(a) : targets && !targets->holds_run_file();
}

namespace {

// Asks the questions on `questions`, or with --auto only the first; false,
// with the reason on `err`, when the answers refuse the run.
bool take_answers(std::istream& in, Out& out, Out& questions, Out& err, const Settings& s, Answers& a) {
  Refusal refused;
  // Typed answers: one that cannot be taken is said and asked again.
  Out* again = s.typed ? &err : nullptr;
  const Asked asked = s.counts_from == CountsFrom::answers
                          ? ask(in, questions, a, refused, again, s.echo_answers, s.echo_typed_ahead)
                          : ask_kind(in, questions, a, refused, again, s.echo_answers);
  // Before any failure line or plan, so that neither starts after the last
  // question, and so that the shell's prompt does not either.
  if (s.on_terminal) {
    out.end_line();
    out.flush();
  }
  switch (asked) {
    case Asked::all:
      return true;
    case Asked::answer_refused:
      write_refusal(err, refused, false);
      return false;
    case Asked::input_unreadable:
      write_error(err, text::input_failed, describe(input_failure(in), err.form()));
      return false;
  }
  return false;
}

// The folder by the last part of its path, quoted, or "." when the path
// cannot be read.
std::string quoted_folder(TextForm form) {
  const std::optional<std::string> folder = sys::folder_name();
  return quoted_name(folder ? *folder : ".", form);
}

// Takes the folder's lock for the rest of the run, saying so while another
// program holds it; false, said on `err`, when it is not had in time.
bool lock_for_run(Folder& folder, Out& err) {
  const sys::FolderLock got = folder.lock(
      [&err] { write_error(err, fill(text::lock_waiting, err.form(), sys::lock_wait_seconds())); });
  // An interrupt that ended the wait is said as one.
  if (got == sys::FolderLock::interrupted) return false;
  if (got != sys::FolderLock::held_by_another) return true;
  write_error(err, quoted_folder(err.form()), ": ",
              fill(text::lock_taken, err.form(), sys::lock_wait_seconds()));
  return false;
}

// Lets go of the folder's lock, if the run took it, when the run ends.
struct Unlocks {
  Folder& folder;
  ~Unlocks() { folder.unlock(); }
};

// The series' targets of kind `k` present, from the lowest to the highest.
std::string series_range(const std::vector<std::int32_t>& seqs, Kind k, TextForm form) {
  return name_range(target_name(seqs.front(), k), target_name(seqs.back(), k), form);
}

// The counts -a took, task by task, in words. They are not the counts that
// the earlier run was given, so no command that pipes them in is shown: one
// pasted as it stands would number the rest wrongly.
std::string counts_said(const Answers& a, TextForm form) {
  std::string said;
  for (long long t = a.first_task; t < a.end_task(); ++t) {
    if (!said.empty()) said += ", ";
    said += fill(text::auto_task_count, form, t, a.counts[t]);
  }
  return said;
}

// -a counts only the sources present, so it numbers them from 1 on and
// moves every number after a task's missing last file. Beside targets of
// its own kind (a run cut short), or beside the other kind's series of
// another length, its numbers would not be theirs: false, said on `err`
// with the counts it took, for the user to correct and type.
bool counts_fit_the_series(const SourceListing& listing, const Answers& a, Out& err) {
  const std::vector<std::int32_t>& mine = listing.targets(a.kind);
  const std::vector<std::int32_t>& other = listing.targets(other_kind(a.kind));
  const long long total = total_files(a);
  if (mine.empty() && (other.empty() || other.back() == total)) return true;
  const std::string counts = counts_said(a, err.form());
  if (!mine.empty()) {
    write_error(err, series_range(mine, a.kind, err.form()), ": ", text::auto_series_begun);
    write_error(err, text::auto_counts_begun, counts);
    return false;
  }
  write_error(err, fill(text::auto_total, err.form(), total,
                        series_range(other, other_kind(a.kind), err.form()), other.back()));
  write_error(err, text::auto_counts_other, counts);
  return false;
}

// The end of a line that finds none of a run's sources, where the folder
// holds a name that reads as one but is not written as the program writes
// it: that name, and how the names must be written.
std::string look_alike_said(const std::optional<SourceListing>& listing, TextForm f) {
  const LooseName* n = listing ? listing->look_alike() : nullptr;
  if (!n) return {};
  return text::look_alike_before.in(f) + n->name + text::look_alike_after.in(f);
}

// --auto: takes the answers after the first from the folder's source files,
// shows them on `questions` and keeps their listing for the pass; false, with
// the reason on `err`, when the folder gives none.
bool take_folder_answers(Folder& folder, Out& questions, Out& err, Answers& a,
                         std::optional<SourceListing>& listing) {
  listing = SourceListing::of(folder);
  if (!listing || !answer_from_folder(*listing, a)) {
    const Text& why = !listing                ? text::auto_unlisted
                      : listing->any_target() ? text::auto_renamed_already
                                              : text::nothing_to_rename;
    write_error(err, why, look_alike_said(listing, err.form()));
    return false;
  }
  if (!counts_fit_the_series(*listing, a, err)) return false;
  show_answers(a, questions);
  return true;
}

// The line of a run whose folder holds none of its files: the run's first
// source (in English its first to its last, and how many), and the folder
// by the last part of its path.
void report_none_here(const Answers& a, const RunListing& listing, Out& err) {
  long long first = a.first_task, last = a.end_task() - 1;
  while (a.counts[first] <= 0) ++first;
  while (a.counts[last] <= 0) --last;
  const Name first_name = source_name(first, 1);
  write_error(err,
              fill(text::none_here, err.form(), first_name.view(), quoted_folder(err.form()),
                   name_range(first_name, source_name(last, a.counts[last]), err.form()), total_files(a)),
              look_alike_said(listing.sources, err.form()));
}

// False, said on `err`, where sources that the answers name are missing and
// a look-alike of each is present (01-001.txt for 01-01.txt): the pass would
// leave their numbers empty and rename the rest, so nothing is changed. The
// line names the first missing source and its look-alike.
bool no_stand_ins(const Answers& a, const RunListing& listing, Out& err) {
  if (!listing.sources) return true;
  const SourceListing::StandIns s = listing.sources->stand_ins(a);
  if (s.count == 0) return true;
  write_error(err,
              fill(text::stand_ins, err.form(), source_name(s.first->task, s.first->index).view(), s.count),
              text::look_alike_before, s.first->name, text::look_alike_after);
  return false;
}

// Someone at a terminal is told before the first question that the folder
// holds nothing the run could take: no source and no target of either kind
// as the program writes them (a folder renamed already is not wrong: its
// rerun writes .info); an undo, no target; -a, no source. False, said on
// `err`, then. Only a look: the run lists the folder again under its lock.
bool folder_could_be_right(Folder& folder, const Settings& s, Out& err) {
  const std::optional<SourceListing> listing = SourceListing::of(folder);
  if (!listing) return true;
  const bool sources = listing->any_source(), targets = listing->any_target();
  const bool undo = s.dir == Direction::undo, from_folder = s.counts_from == CountsFrom::folder;
  if (undo ? targets : from_folder ? sources : sources || targets) return true;
  if (from_folder && targets)
    write_error(err, text::auto_renamed_already);
  else if (undo && sources)
    write_error(err, quoted_folder(err.form()), text::undone_already);
  else
    write_error(err, quoted_folder(err.form()), text::wrong_folder,
                undo ? "" : look_alike_said(listing, err.form()));
  return false;
}

// False, said once on `err` with the folder named, when another program
// holds the folder so that no change could go through; a run that would
// change nothing (an undo of no files) does not ask.
bool folder_open(const Answers& a, Direction dir, Folder& folder, Out& err) {
  if (dir == Direction::undo && total_files(a) <= 0) return true;
  if (folder.open_to_changes().ok()) return true;
  write_error(err, quoted_folder(err.form()), text::folder_held);
  return false;
}

// False, said on `err`, when the targets' numbers would pass the largest int.
bool total_fits(const Answers& a, Out& err) {
  const long long total = total_files(a);
  if (total <= INT_MAX) return true;
  write_error(err, text::total_before, total, text::total_after);
  return false;
}

// Says, before any rename, that .info will record another number of files
// than the tasks' counts add up to; it records the stated one all the same.
void note_stated_count(const Answers& a, bool dry_run, Out& err) {
  const long long total = total_files(a);
  if (total == a.stated_files) return;
  write_error(err, fill(dry_run ? text::stated_would : text::stated_will, err.form(), kSummaryName,
                        a.stated_files, total));
}

// As much of an old summary as its first line needs: the program writes
// at most 11 bytes there.
constexpr std::size_t kSummaryHead = 64;

// Says that the summary replaced held another first line than `stated` as
// the program writes it: the two numbers, the same number in another form
// (+3, 03), or the old line as typed when it is no number. A CR before its
// line feed is a line end, not a part of the line.
void note_changed_count(std::string_view old, int stated, bool dry_run, Out& err) {
  std::string_view line = old.substr(0, old.find('\n'));
  // A line that may go on past the bytes read is no number, whatever its start.
  const bool cut = line.size() == old.size() && old.size() >= kSummaryHead;
  if (!cut && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  int was = 0;
  const bool number = !cut && whole_number(line, was);
  if (number && line == std::to_string(stated)) return;
  const std::string shown =
      number ? std::string(line)
             : quoted(line.substr(0, kTokenShown)) + (line.size() > kTokenShown ? "..." : "");
  // The same number written otherwise (+3, 03) is said as a change of form.
  const bool same = number && was == stated;
  const Text& said = same ? (dry_run ? text::info_form_would : text::info_form_changed)
                          : (dry_run ? text::info_would_change : text::info_changed);
  write_error(err, kSummaryName, ": ", said, shown, " -> ", stated);
}

// Writes the summary of a forward run: the stated number of files, then
// 2000; a changed count is said.
bool write_summary(const Answers& a, Folder& folder, Out& err, bool dry_run) {
  std::string old;
  // Never through a symlink, which the summary does not replace either.
  const bool had = folder.read_start(kSummaryName, old, kSummaryHead).ok();
  const sys::Result r = folder.write_summary(std::to_string(a.stated_files) + "\n2000\n");
  if (r.ok()) {
    if (had) note_changed_count(old, a.stated_files, dry_run, err);
    return true;
  }
  // The temporary file, where the failure is its own; one that is gone
  // again after the reason, so that no line leads to a file that is not
  // there.
  if (r.temp_file_removed)
    write_error(err, kSummaryName, ": ", text::summary_failed, describe(r, err.form()),
                text::temp_gone_before, r.temp_file, text::temp_gone_after);
  else
    write_error(err, r.temp_file.empty() ? kSummaryName : r.temp_file, ": ", text::summary_failed,
                describe(r, err.form()));
  return false;
}

// After a forward run into one kind beside the other kind's series: each
// run of numbers that one kind has and the other lacks, as the folder now
// stands (the listing and `renamed`, rising), in the check's words.
void name_unpaired(Kind kind, const SourceListing& listing, const std::vector<NumberRun>& renamed, Out& err) {
  const std::vector<std::int32_t>& other = listing.targets(other_kind(kind));
  if (other.empty()) return;
  std::vector<std::int32_t> mine = listing.targets(kind);
  const auto listed = static_cast<std::ptrdiff_t>(mine.size());
  for (const NumberRun& run : renamed)
    for (std::int32_t seq = run.first;; ++seq) {
      mine.push_back(seq);
      if (seq == run.last) break;
    }
  std::inplace_merge(mine.begin(), mine.begin() + listed, mine.end());
  mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
  ByKind<const std::vector<std::int32_t>*> now;
  now[kind] = &mine;
  now[other_kind(kind)] = &other;
  for (Kind k : kKinds) write_unpaired(err, "renumber: ", k, *now[k], *now[other_kind(k)]);
  err.flush();
}

// After a forward pass and its summary: what the listing shows beside them.
void note_after_forward(const Answers& a, const Settings& s, const RunListing& listing, Out& err,
                        Tally& tally) {
  if (!listing.sources) return;
  if (s.counts_from == CountsFrom::answers && listing.sources->looks_renamed(a))
    write_error(err, text::renamed_already);
  tally.left_out = name_left_out(a, listing.sources->canonical(), err);
  name_unpaired(a.kind, *listing.sources, tally.targets, err);
}

// The folder the run was told, as the command that runs it again names it.
std::optional<std::string_view> folder_operand(const Settings& s) {
  if (!s.folder) return std::nullopt;
  return *s.folder;
}

// The line after the closing line, to copy: after a dry run the command
// that does the same for real, after a real forward run the one that undoes
// it (with the counts that -a took); after a real undo none.
void write_rerun_line(Out& out, const Answers& a, const Settings& s) {
  if (!s.dry_run && s.dir == Direction::undo) return;
  const Rerun rerun = !s.dry_run || s.dir == Direction::undo ? Rerun::undo
                      : s.counts_from == CountsFrom::folder  ? Rerun::auto_
                                                             : Rerun::typed;
  const std::optional<std::string_view> folder = folder_operand(s);
  out << (s.dry_run ? text::rerun_do : text::rerun_undo) << answers_command(a, rerun, folder, sys::shell());
  // A POSIX shell's quotes keep any byte: only the line's own escapes of a
  // control character keep it from being copied. Windows' shells read some
  // characters inside their quotes.
  if (folder && !shell_quoted(*folder, sys::shell()).holds)
    out << (sys::shell() == Shell::posix ? text::rerun_control_shown : text::rerun_quotes_fail);
  out << '\n';
  out.flush();
}

// The line of a run that an interrupt stopped: the files it renamed, and
// what finishes the job. After -a, that is the command that pipes in the
// answers it took, naming the folder where the run was told it: -a refuses
// a folder whose series has begun. The run's status.
int report_interrupted(const Answers& a, const Settings& s, const Tally& tally, Out& err) {
  if (s.counts_from == CountsFrom::answers) {
    write_error(err, fill(text::interrupted_after, err.form(), tally.renamed));
  } else {
    write_error(err, fill(text::interrupted_auto, err.form(), tally.renamed),
                answers_command(a, Rerun::typed, folder_operand(s), sys::shell()));
  }
  return kInterrupted;
}

// Interrupts caught from the end of the answers to the end of the summary,
// in a run that changes the folder; the dry run keeps their own actions.
class InterruptsCaught {
 public:
  explicit InterruptsCaught(bool catch_them) : held_(catch_them) {
    if (held_) sys::catch_interrupts();
  }
  ~InterruptsCaught() { release(); }
  InterruptsCaught(const InterruptsCaught&) = delete;
  InterruptsCaught& operator=(const InterruptsCaught&) = delete;

  // Ends the catch, once; whether an interrupt came while it held.
  bool release() {
    if (held_) came_ = sys::release_interrupts();
    held_ = false;
    return came_;
  }

 private:
  bool held_;
  bool came_ = false;
};

// The folder of a run that lists its renames: each one done goes to `out`
// as the dry run's plan shows it.
// On a terminal, each line is written as it goes, so that none is lost to a
// run that is killed.
class RenamesListed : public Folder {
 public:
  RenamesListed(Folder& folder, Out& out, bool each_line)
      : folder_(folder), out_(out), each_line_(each_line) {}
  sys::Result rename(const char* from, const char* to) override {
    sys::Result r = folder_.rename(from, to);
    if (r.ok()) write_rename(out_, from, to);
    if (r.ok() && each_line_) out_.flush();
    return r;
  }
  bool list(const std::function<void(const sys::ListedEntry& entry)>& each) override {
    return folder_.list(each);
  }
  std::optional<sys::FileId> file_id(const char* name) override { return folder_.file_id(name); }
  std::optional<sys::FileId> fresh_file_id(const char* name) override { return folder_.fresh_file_id(name); }
  std::optional<sys::EntryType> followed_type(const char* name) override {
    return folder_.followed_type(name);
  }
  sys::Result read_start(const char* name, std::string& text, std::size_t limit) override {
    return folder_.read_start(name, text, limit);
  }
  sys::Result write_summary(std::string_view text) override { return folder_.write_summary(text); }
  sys::Result open_to_changes() override { return folder_.open_to_changes(); }
  sys::FolderLock lock(const std::function<void()>& waiting) override { return folder_.lock(waiting); }
  void unlock() override { folder_.unlock(); }

 private:
  Folder& folder_;
  Out& out_;
  bool each_line_;
};

// What a listing of renames collects before it is written.
constexpr std::size_t kListingBuffer = std::size_t{64} * 1024;

// From the end of the answers to the end of the summary, with interrupts
// caught: -a's answers, the listing, the pass and the summary. The run's
// status: a run that is done or failed goes on to its notes.
int change_folder(Answers& a, Out& questions, Out& out, Out& err, Folder& folder, const Settings& s,
                  RunListing& listing, Tally& tally) {
  // Before the folder is listed, and held until the summary is written; its
  // wait ends as an interrupt comes.
  const Unlocks unlocks{folder};
  if (!lock_for_run(folder, err)) {
    if (!sys::interrupt_requested()) return kRefused;
    // Before the folder is listed, and with -a before its counts are taken:
    // there are no renames to count and no answers to give again.
    write_error(err, text::interrupted_waiting);
    return kInterrupted;
  }
  if (s.counts_from == CountsFrom::folder && !take_folder_answers(folder, questions, err, a, listing.sources))
    return kRefused;
  if (!total_fits(a, err)) return kRefused;
  listing.list(a, s.dir, folder);
  if (listing.none_here(a)) {
    report_none_here(a, listing, err);
    return kRefused;
  }
  if (s.dir == Direction::forward && !no_stand_ins(a, listing, err)) return kRefused;
  if (!folder_open(a, s.dir, folder, err)) return kRefused;
  if (s.dir == Direction::forward) note_stated_count(a, s.dry_run, err);
  bool ok = rename_all(a, s.dir, listing.for_pass(), folder, err, &tally);
  // What -v holds goes out before any line after it.
  out.flush();
  if (tally.refused) return kRefused;
  // Stopped between two renames, or before the summary's temporary file
  // was made: no .info, so that the rerun writes it.
  if (tally.interrupted || sys::interrupt_requested()) return report_interrupted(a, s, tally, err);
  if (s.dir == Direction::forward) ok = write_summary(a, folder, err, s.dry_run) && ok;
  return ok ? kDone : kFailed;
}

int run_once(std::istream& in, Out& out, Out& err, Folder& folder, const Settings& s) {
  Answers a;
  Discard nowhere;
  Out silent(nowhere, out.form());
  Out& questions = s.prompts == Prompts::hidden ? silent : out;
  if (s.typed && !folder_could_be_right(folder, s, err)) return kRefused;
  if (!take_answers(in, out, questions, err, s, a)) return kRefused;
  RunListing listing;
  Tally tally;
  InterruptsCaught caught(!s.dry_run);
  const int status = change_folder(a, questions, out, err, folder, s, listing, tally);
  // One that came after the pass (while the summary was written) leaves the
  // job whole; it ends the run here, as it would have a moment later, and
  // one that came before a refusal ends it too, so that a calling script
  // stops.
  if (caught.release()) return kInterrupted;
  if (status != kDone && status != kFailed) return status;
  if (s.dir == Direction::forward) note_after_forward(a, s, listing, err, tally);
  if (s.closing_line) {
    write_closing_line(out, tally, s.dry_run);
    write_rerun_line(out, a, s);
  }
  return status;
}

}  // namespace

int run(std::istream& in, Out& out, Out& err, Folder& folder, const Settings& settings) {
  if (settings.verbose) {
    out.flush_when_full(kListingBuffer);
    RenamesListed listed(folder, out, settings.on_terminal);
    return finish_output(out, err, run_once(in, out, err, listed, settings));
  }
  return finish_output(out, err, run_once(in, out, err, folder, settings),
                       settings.dry_run ? StdoutReaderGone::ends_quietly : StdoutReaderGone::is_a_failure);
}

void write_closing_line(Out& out, const Tally& tally, bool dry_run) {
  out.end_line();
  const std::string targets =
      tally.lowest.view().empty() ? "" : " (" + name_range(tally.lowest, tally.highest, out.form()) + ")";
  out << fill(dry_run ? text::closing_would_rename : text::closing_renamed, out.form(), tally.renamed,
              targets, tally.not_renamed, tally.left_out)
      << '\n';
  out.flush();
}

}  // namespace renumber
