// The questions a run asks and their answers, and the answers --auto gives
// itself from the folder.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "names.h"
#include "text_io.h"

namespace renumber {

// The answers in the order they are asked; `stated_files` is the user's own
// count, which only .info records, and `counts` is indexed by task number.
struct Answers {
  Kind kind = Kind::out;
  int stated_files = 0;
  int task_count = 0;
  int first_task = 0;
  int counts[kTasks] = {};

  // One past the last task of the run, without overflow.
  long long end_task() const { return static_cast<long long>(first_task) + task_count; }
};

enum class Asked { all, input_unreadable, answer_refused };

// The questions, as a refusal names the one whose answer it is about.
enum class Question { kind, files, tasks, first_task, count };

// An answer that refuses the run: which question's, and what was wrong.
struct Refusal {
  enum Why {
    none,
    ended,         // the input ended before it
    unreadable,    // its token is not one whole number within 32 bits
    too_large,     // its token is a sign and digits, but past 32 bits
    after_last,    // something stands after the last answer on its line
    negative,      // a count below 0
    out_of_range,  // the tasks leave 0..99: `first` to `last`
    too_many,      // the counts add up to `first`, past the largest number
  };
  Why why = none;
  Question question = Question::kind;
  int task = 0;  // for Question::count, the task whose count it is
  // The token as typed, cut after kTokenShown bytes, and whether it went on.
  std::string token;
  bool cut = false;
  long long first = 0, last = 0;
};

// How many bytes of a token a message shows.
constexpr std::size_t kTokenShown = 20;

// Whether `s` is one whole number within 32 bits, as an answer must be: an
// optional sign, then digits; its value in `value`.
bool whole_number(std::string_view s, int& value);

// False when the tasks first_task .. first_task + task_count - 1 do not all
// fit the table.
bool tasks_fit(int first_task, int task_count);

// Sum of the positive counts of the run's tasks.
long long total_files(const Answers& a);

// Asks every question and fills `a`. Stops at the first answer that refuses
// the run (said in `refused`), after the first task number when the tasks
// would not fit, after the counts when they add up past the largest number,
// and when standard input itself failed. The rest of the last answer's line
// must be blank. With `again`, someone types the answers: a refused answer
// is said there, the rest of its line is dropped and its question asked
// again (from the number of tasks, when the tasks do not fit or add up to
// too many); only the end of the input or a failed read still stops.
// With `echo`, nobody types them and nothing echoes them: each answer taken
// is written after its question with a line end, as if it had been typed.
// With `echo_ahead`, the same for each answer typed on the line of an
// earlier question, which the terminal showed there: no line then holds
// two questions.
Asked ask(std::istream& in, Out& out, Answers& a, Refusal& refused, Out* again = nullptr, bool echo = false,
          bool echo_ahead = false);

// Asks only the first question, the kind of files, and reads the rest of
// its line, so that the lines after it are left for whatever reads next.
// `again` and `echo` as for ask().
Asked ask_kind(std::istream& in, Out& out, Answers& a, Refusal& refused, Out* again = nullptr,
               bool echo = false);

// The one line of an answer that refuses the run, or, `asked_again`, that
// is asked again: its question, then the token as typed, or the end of the
// input, or the tasks or their total.
void write_refusal(Out& err, const Refusal& r, bool asked_again);

// The questions that --auto answers itself, each with its answer, so that
// the screen reads as if it had been typed.
void show_answers(const Answers& a, Out& out);

}  // namespace renumber
