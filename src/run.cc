// One run: the questions, the refusals, the pass, the summary, the status.
#include "run.h"

#include <climits>
#include <optional>
#include <string>

#include "names.h"
#include "questions.h"
#include "reasons.h"

namespace renumber {

namespace {

// Asks the questions, or with --auto only the first, on `asking`; false,
// with the reason on `err`, when the answers refuse the run.
bool take_answers(std::istream& in, Out& out, Out& asking, Out& err, Prompts prompts, Counts counts,
                  Answers& a) {
  const Asked asked = counts == Counts::asked ? ask(in, asking, a) : ask_kind(in, asking, a);
  if (prompts == Prompts::shown_then_ended) {
    // Before any failure line or plan, so that neither starts after the
    // last question, and so that the shell's prompt does not either.
    out << '\n';
    out.flush();
  }
  switch (asked) {
    case Asked::all:
      return true;
    case Asked::tasks_out_of_range:
      err << "renumber: " << text::range_before << a.first_task << " ~ " << a.end_task() - 1
          << text::range_after << '\n';
      break;
    case Asked::input_unreadable:
      err << "renumber: " << text::input_failed << describe(input_failure(in), err.encoding()) << '\n';
      break;
  }
  err.flush();
  return false;
}

// --auto: the answers after the first from the folder's source files, shown
// on `asking`, and the listing they come from kept for the pass; false, with
// the reason on `err`, when the folder gives none.
bool take_folder_answers(Folder& folder, Out& asking, Out& err, Answers& a, std::optional<Listing>& listing) {
  listing = Listing::of_sources(folder);
  if (!listing || !answer_from_folder(*listing, a)) {
    err << "renumber: " << (listing ? text::nothing_to_rename : text::auto_unlisted) << '\n';
    err.flush();
    return false;
  }
  show_answers(a, asking);
  return true;
}

// False, said on `err`, when the targets' numbers would pass the largest int.
bool total_fits(const Answers& a, Out& err) {
  const long long total = total_files(a);
  if (total <= INT_MAX) return true;
  err << "renumber: " << text::total_before << total << text::total_after << '\n';
  err.flush();
  return false;
}

// The summary of a forward run: the stated number of files, then 2000.
bool write_summary(const Answers& a, Folder& folder, Out& err) {
  const sys::Result r = folder.write_summary(std::to_string(a.stated_files) + "\n2000\n");
  if (r.ok()) return true;
  // The entry the failure was met on, if not the summary itself.
  err << "renumber: " << (r.entry ? r.entry : kSummaryName) << ": " << text::summary_failed
      << describe(r, err.encoding()) << '\n';
  err.flush();
  return false;
}

int run_once(std::istream& in, Out& out, Out& err, Folder& folder, Direction dir, Prompts prompts,
             Counts counts, Tally* tally) {
  Answers a;
  Discard dropped;
  Out unheard(dropped, out.encoding());
  Out& asking = prompts == Prompts::hidden ? unheard : out;
  if (!take_answers(in, out, asking, err, prompts, counts, a)) return kRefused;
  std::optional<Listing> listing;
  if (counts == Counts::from_folder && !take_folder_answers(folder, asking, err, a, listing)) return kRefused;
  if (!total_fits(a, err)) return kRefused;

  // --auto has listed the folder already.
  if (!listing) listing = listing_for(a, dir, folder);
  bool ok = rename_all(a, dir, listing, folder, err, tally);
  out.flush();

  if (dir == Direction::forward) {
    ok = write_summary(a, folder, err) && ok;
    if (listing) name_left_out(a, *listing, err);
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

void write_closing_line(Out& out, const Tally& tally, bool dry_run) {
  out << (dry_run ? text::closing_would_rename : text::closing_renamed) << tally.renamed
      << (dry_run ? text::closing_would_not : text::closing_not_renamed) << tally.not_renamed
      << text::closing_end << '\n';
  out.flush();
}

}  // namespace renumber
