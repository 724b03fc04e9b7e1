// The questions and their answers, typed or counted from the folder.
#include "questions.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace renumber {

bool tasks_fit(int first_task, int task_count) {
  return task_count <= 0 || (first_task >= 0 && static_cast<long long>(first_task) + task_count - 1 < kTasks);
}

long long total_files(const Answers& a) {
  long long total = 0;
  for (long long t = a.first_task; t < a.end_task(); ++t) total += std::max(a.counts[t], 0);
  return total;
}

namespace {

// The first task's number, among the answers counted from 1.
constexpr int kFirstTaskAnswer = 4;

// Reads answer number `number` into `answer`; what stopped it goes to
// `unread` if nothing did before.
bool read_answer(std::istream& in, int number, int& answer, Unread& unread) {
  in >> answer;
  if (in.bad()) return false;
  if (in.fail() && unread.why == Unread::none) {
    // Only a number too large is left at a limit; letters and the end leave 0.
    const Unread::Why why = answer == INT_MAX || answer == INT_MIN ? Unread::out_of_range
                            : in.eof()                             ? Unread::ended
                                                                   : Unread::not_a_number;
    unread = {why, number, answer};
  }
  return true;
}

}  // namespace

Asked ask(std::istream& in, Out& out, Answers& a, Unread& unread) {
  int number = 0;
  auto read = [&](int& answer) {
    out.flush();
    return read_answer(in, ++number, answer, unread);
  };
  auto question = [&](const Text& prompt, int& answer) {
    out << prompt;
    return read(answer);
  };
  int kind_answer = 0;
  const bool read_all =
      question(text::prompt_mode, kind_answer) && question(text::prompt_files, a.stated_files) &&
      question(text::prompt_tasks, a.task_count) && question(text::prompt_start, a.first_task);
  a.kind = kind_from_answer(kind_answer);
  if (!read_all) return Asked::input_unreadable;
  // Without tasks the first task's number is never used.
  if (unread.answer == kFirstTaskAnswer && a.task_count <= 0) unread = {};
  if (!tasks_fit(a.first_task, a.task_count)) return Asked::tasks_out_of_range;
  out << text::prompt_counts;
  for (int t = a.first_task; a.task_count > 0 && t <= a.first_task + (a.task_count - 1); ++t) {
    out << text::task_before << t << text::task_after;
    if (!read(a.counts[t])) return Asked::input_unreadable;
  }
  out.flush();
  return Asked::all;
}

Asked ask_kind(std::istream& in, Out& out, Answers& a, Unread& unread) {
  out << text::prompt_mode;
  out.flush();
  int kind_answer = 0;
  const bool read = read_answer(in, 1, kind_answer, unread);
  a.kind = kind_from_answer(kind_answer);
  if (!read) return Asked::input_unreadable;
  // Through the first LF, a CR LF with it; a lone CR ends no line.
  if (unread.why == Unread::none) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return in.bad() ? Asked::input_unreadable : Asked::all;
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
