// The questions and their answers, typed or counted from the folder.
#include "questions.h"

#include <algorithm>
#include <climits>

#include "pass.h"

namespace renumber {

bool tasks_fit(int first_task, int task_count) {
  return task_count <= 0 || (first_task >= 0 && static_cast<long long>(first_task) + task_count - 1 < kTasks);
}

long long total_files(const Answers& a) {
  long long total = 0;
  for (long long t = a.first_task; t < a.end_task(); ++t) total += std::max(a.counts[t], 0);
  return total;
}

Asked ask(std::istream& in, Out& out, Answers& a) {
  auto read = [&](int& answer) {
    out.flush();
    in >> answer;
    return !in.bad();
  };
  auto question = [&](const Text& prompt, int& answer) {
    out << prompt;
    return read(answer);
  };
  if (!question(text::prompt_mode, a.kind) || !question(text::prompt_files, a.stated_files) ||
      !question(text::prompt_tasks, a.task_count) || !question(text::prompt_start, a.first_task))
    return Asked::input_unreadable;
  if (!tasks_fit(a.first_task, a.task_count)) return Asked::tasks_out_of_range;
  out << text::prompt_counts;
  for (int t = a.first_task; a.task_count > 0 && t <= a.first_task + (a.task_count - 1); ++t) {
    out << text::task_before << t << text::task_after;
    if (!read(a.counts[t])) return Asked::input_unreadable;
  }
  out.flush();
  return Asked::all;
}

Asked ask_kind(std::istream& in, Out& out, Answers& a) {
  out << text::prompt_mode;
  out.flush();
  in >> a.kind;
  return in.bad() ? Asked::input_unreadable : Asked::all;
}

bool answer_from_folder(const Listing& listing, Answers& a) {
  int lowest = -1, highest = -1;
  for (int t = 0; t < kTasks; ++t)
    if (!listing.exact(t).empty()) {
      if (lowest < 0) lowest = t;
      highest = t;
    }
  if (lowest < 0) return false;
  a.first_task = lowest;
  a.task_count = highest - lowest + 1;
  for (int t = lowest; t <= highest; ++t)
    a.counts[t] = listing.exact(t).empty() ? 0 : listing.exact(t).back();
  // The last target's number, so that .info covers the whole series, gaps
  // included.
  a.stated_files = static_cast<int>(std::min<long long>(total_files(a), INT_MAX));
  return true;
}

void show_answers(const Answers& a, Out& out) {
  out << text::prompt_files << a.stated_files << '\n'
      << text::prompt_tasks << a.task_count << '\n'
      << text::prompt_start << a.first_task << '\n'
      << text::prompt_counts;
  for (int t = a.first_task; t < a.first_task + a.task_count; ++t)
    out << text::task_before << t << text::task_after << a.counts[t] << '\n';
  out.flush();
}

}  // namespace renumber
