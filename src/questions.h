// The questions a run asks and their answers, and the answers --auto gives
// itself from the folder.
#pragma once

#include <istream>

#include "names.h"
#include "text_io.h"

namespace renumber {

// The answers to the questions, in the order they are asked: the kind of
// files (read by kind_from_answer); how many
// files there are as the user counts them, which is only written to .info;
// how many tasks; the first task's number; and each task's count of files,
// by task number.
struct Answers {
  Kind kind = Kind::out;
  int stated_files = 0;
  int task_count = 0;
  int first_task = 0;
  int counts[kTasks] = {};

  // One past the last task of the run, without overflow.
  long long end_task() const { return static_cast<long long>(first_task) + task_count; }
};

enum class Asked { all, tasks_out_of_range, input_unreadable };

// The first answer that could not be read where its value is used. It and
// every later answer keep the value that reading left them: 0, or for a
// number too large the nearest limit.
struct Unread {
  enum Why { none, not_a_number, out_of_range, ended };
  Why why = none;
  int answer = 0;  // its place, from 1; the tasks' counts follow the first task
  int value = 0;   // what it was left at
};

// False when the tasks first_task .. first_task + task_count - 1 do not all
// fit the table.
bool tasks_fit(int first_task, int task_count);

// Sum of the positive counts of the run's tasks.
long long total_files(const Answers& a);

// Asks every question and fills `a`, and `unread` if an answer could not
// be read. Stops after the first task number when the tasks would not fit,
// and at the first answer that cannot be read because standard input
// itself failed.
Asked ask(std::istream& in, Out& out, Answers& a, Unread& unread);

// Asks only the first question, the kind of files, and reads the rest of
// its line, so that the lines after it are left for whatever reads next.
Asked ask_kind(std::istream& in, Out& out, Answers& a, Unread& unread);

// The questions that --auto answers itself, each with its answer, so that
// the screen reads as if it had been typed.
void show_answers(const Answers& a, Out& out);

}  // namespace renumber
