// The questions and their answers, typed or counted from the folder.
#include "questions.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>

#include "options.h"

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

// A token read a byte at a time, as one whole number within 32 bits: an
// optional sign, then digits.
class WholeNumber {
 public:
  void add(char c) {
    if (bytes_++ == 0 && (c == '+' || c == '-'))
      negative_ = c == '-';
    else if (c >= '0' && c <= '9')
      digits_ = true, magnitude_ = std::min(magnitude_ * 10 + (c - '0'), kTooLarge);
    else
      other_ = true;
  }
  // Whether the bytes so far are a sign and digits, whatever their value.
  bool digits_only() const { return digits_ && !other_; }
  // Whether the bytes so far are such a number; its value in `value`.
  bool value(int& value) const {
    const long long v = negative_ ? -magnitude_ : magnitude_;
    if (!digits_ || other_ || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
  }

 private:
  // Past every 32-bit value, and small enough to take one more digit.
  static constexpr long long kTooLarge = 1LL << 40;
  long long magnitude_ = 0;
  std::size_t bytes_ = 0;
  bool negative_ = false, digits_ = false, other_ = false;
};

}  // namespace

bool whole_number(std::string_view s, int& value) {
  WholeNumber n;
  for (char c : s) n.add(c);
  return n.value(value);
}

namespace {

// Reads the answers one whole token at a time, so that a typo is named as
// it was typed and never splits into two answers.
class AnswerReader {
 public:
  enum class Got { answer, refused, failed };

  explicit AnswerReader(std::istream& in) : in_(in) {}

  // The next answer, to question `q` (of task `task` for a count); with
  // `count`, one below 0 is refused.
  Got read(Question q, int task, bool count, int& value, Refusal& refused) {
    std::string start;
    if (first_) {
      first_ = false;
      // Notepad starts what it saves with a byte order mark.
      for (char b : {'\xEF', '\xBB', '\xBF'}) {
        if (in_.peek() != static_cast<unsigned char>(b)) break;
        start += static_cast<char>(in_.get());
      }
      if (start.size() == 3) start.clear();
    }
    if (start.empty())
      while (is_blank(in_.peek())) in_.get();
    if (in_.bad()) return Got::failed;
    if (start.empty() && in_.peek() == std::char_traits<char>::eof()) {
      if (in_.bad()) return Got::failed;
      refused = {Refusal::ended, q, task, {}, false};
      return Got::refused;
    }
    Token t;
    if (!take_token(start, t)) return Got::failed;
    if (!t.number || (count && t.value < 0)) {
      const Refusal::Why why = t.number   ? Refusal::negative
                               : t.digits ? Refusal::too_large
                                          : Refusal::unreadable;
      refused = {why, q, task, t.shown, t.cut};
      return Got::refused;
    }
    value = t.value;
    return Got::answer;
  }

  // Whether the next answer was typed already, on an earlier question's
  // line: the terminal showed it there, not after its own question.
  bool typed_ahead() const {
    const auto* b = dynamic_cast<const InputBuffer*>(in_.rdbuf());
    return b && b->holds_answer();
  }

  // Drops the rest of the line read so far, through its LF. A terminal
  // hands over one line at a time, so nothing more is waited for: a line
  // ended by Ctrl-D leaves nothing.
  void drop_line() {
    while (in_.rdbuf()->in_avail() > 0)
      if (in_.get() == '\n') break;
  }

  // The rest of the line of the last answer, to question `q`: blank up to
  // the next LF or the end, or it refuses the run.
  Got rest_of_line(Question q, int task, Refusal& refused) {
    for (int c = in_.peek(); c != std::char_traits<char>::eof() && c != '\n'; c = in_.peek()) {
      if (!is_blank(c)) {
        Token t;
        if (!take_token({}, t)) return Got::failed;
        refused = {Refusal::after_last, q, task, t.shown, t.cut};
        return Got::refused;
      }
      in_.get();
    }
    return in_.bad() ? Got::failed : Got::answer;
  }

 private:
  struct Token {
    std::string shown;
    bool cut = false;
    bool number = false;
    bool digits = false;  // a sign and digits, in 32 bits or not
    int value = 0;
  };

  // The bytes of `start`, then those up to the next blank or the end: an
  // optional sign and digits make a number, when it fits 32 bits.
  bool take_token(const std::string& start, Token& t) {
    WholeNumber number;
    auto add = [&](char ch) {
      if (t.shown.size() < kTokenShown)
        t.shown += ch;
      else
        t.cut = true;
      number.add(ch);
    };
    for (char ch : start) add(ch);
    for (int c = in_.peek(); c != std::char_traits<char>::eof() && !is_blank(c); c = in_.peek())
      add(static_cast<char>(in_.get()));
    if (in_.bad()) return false;
    t.number = number.value(t.value);
    t.digits = number.digits_only();
    return true;
  }

  std::istream& in_;
  bool first_ = true;
};

using Got = AnswerReader::Got;

// What a read that got no answer makes of the questions.
Asked not_all(Got got) { return got == Got::failed ? Asked::input_unreadable : Asked::answer_refused; }

// Ctrl-Z, which a Windows console user types to end the input: in a token
// it is never taken for a typo that is asked again.
bool ends_console_input(const std::string& token) { return token.find('\x1A') != std::string::npos; }

// Whether the refusal `r` is said and its question asked again: only where
// answers are typed (`again`, where it is said), and never at the end of the
// input.
bool asks_again(const Out* again, const Refusal& r) {
  return again && r.why != Refusal::ended && !ends_console_input(r.token);
}

// The questions in their order, each answer read as the run takes it: on a
// terminal a refused one is said and asked again.
class Dialogue {
 public:
  Dialogue(std::istream& in, Out& out, Out* again, Refusal& refused, bool echo, bool echo_ahead)
      : reader_(in), out_(out), again_(again), refused_(refused), echo_(echo), echo_ahead_(echo_ahead) {}

  // Asks `q` (of task `task` for a count) until it gets an answer the run
  // can take, or the input ends or fails.
  Got take(Question q, int task, int& value) {
    for (;;) {
      const bool ahead = echo_ahead_ && reader_.typed_ahead();
      prompt(q, task);
      const bool count = q == Question::files || q == Question::tasks || q == Question::count;
      const Got got = reader_.read(q, task, count, value, refused_);
      if (got == Got::answer && (echo_ || ahead)) out_ << value << '\n';
      if (got != Got::refused || !asked_again()) return got;
    }
  }

  // After a refusal in `refused`: on a terminal says it, drops the rest of
  // its line and clears it, true; else false, and the refusal stands. The
  // end of the input is never asked again.
  bool asked_again() {
    if (!asks_again(again_, refused_)) return false;
    write_refusal(*again_, refused_, true);
    reader_.drop_line();
    refused_ = {};
    return true;
  }

  void heading() { out_ << text::prompt_counts; }
  Got rest_of_line(Question q, int task) { return reader_.rest_of_line(q, task, refused_); }
  void flush() { out_.flush(); }

 private:
  void prompt(Question q, int task) {
    switch (q) {
      case Question::kind:
        out_ << text::prompt_mode;
        break;
      case Question::files:
        out_ << text::prompt_files;
        break;
      case Question::tasks:
        out_ << text::prompt_tasks;
        break;
      case Question::first_task:
        out_ << text::prompt_start;
        break;
      case Question::count:
        out_ << text::task_before << task << text::task_after;
        break;
    }
    out_.flush();
  }

  AnswerReader reader_;
  Out& out_;
  Out* again_;
  Refusal& refused_;
  bool echo_;
  bool echo_ahead_;
};

// The last question answered, which the rest of its line belongs to.
struct Last {
  Question q = Question::first_task;
  int task = 0;
};

// The number of tasks, the first task and each task's count, and the rest
// of the last answer's line. Got::refused with `again_from_tasks` when the
// questions are to be asked again from the number of tasks.
Got ask_tasks(Dialogue& d, Answers& a, Refusal& refused, bool& again_from_tasks) {
  again_from_tasks = false;
  std::fill(std::begin(a.counts), std::end(a.counts), 0);
  Got got = d.take(Question::tasks, 0, a.task_count);
  if (got != Got::answer) return got;
  Last last;
  bool ended = false;
  got = d.take(Question::first_task, 0, a.first_task);
  // Without tasks the first task's number is never used, and the input may
  // end before it.
  if (got == Got::refused && refused.why == Refusal::ended && a.task_count <= 0) {
    refused = {};
    ended = true;
  } else if (got != Got::answer) {
    return got;
  }
  if (!tasks_fit(a.first_task, a.task_count)) {
    refused = {Refusal::out_of_range, Question::first_task, 0, {}, false, a.first_task, a.end_task() - 1};
    again_from_tasks = d.asked_again();
    return Got::refused;
  }
  d.heading();
  for (int t = a.first_task; a.task_count > 0 && t <= a.first_task + (a.task_count - 1); ++t) {
    got = d.take(Question::count, t, a.counts[t]);
    if (got != Got::answer) return got;
    last = {Question::count, t};
  }
  d.flush();
  // Something after the last answer: that answer is asked again.
  while (!ended && (got = d.rest_of_line(last.q, last.task)) != Got::answer) {
    if (got == Got::failed || !d.asked_again()) return got;
    got = d.take(last.q, last.task, last.q == Question::count ? a.counts[last.task] : a.first_task);
    if (got != Got::answer) return got;
  }
  if (total_files(a) > INT_MAX) {
    refused = {Refusal::too_many, Question::count, 0, {}, false, total_files(a), 0};
    again_from_tasks = d.asked_again();
    return Got::refused;
  }
  return Got::answer;
}

}  // namespace

Asked ask(std::istream& in, Out& out, Answers& a, Refusal& refused, Out* again, bool echo, bool echo_ahead) {
  Dialogue d(in, out, again, refused, echo, echo_ahead);
  int kind_answer = 0;
  Got got = d.take(Question::kind, 0, kind_answer);
  if (got != Got::answer) return not_all(got);
  a.kind = kind_from_answer(kind_answer);
  got = d.take(Question::files, 0, a.stated_files);
  if (got != Got::answer) return not_all(got);
  bool again_from_tasks = false;
  do got = ask_tasks(d, a, refused, again_from_tasks);
  while (again_from_tasks);
  return got == Got::answer ? Asked::all : not_all(got);
}

Asked ask_kind(std::istream& in, Out& out, Answers& a, Refusal& refused, Out* again, bool echo) {
  out << text::prompt_mode;
  out.flush();
  AnswerReader reader(in);
  int kind_answer = 0;
  Got got = reader.read(Question::kind, 0, false, kind_answer, refused);
  // Through the first LF, a CR LF with it; a lone CR ends no line. A refused
  // answer's line goes too, as an accepted one's does.
  for (;; got = reader.read(Question::kind, 0, false, kind_answer, refused)) {
    if (got == Got::failed) return Asked::input_unreadable;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (in.bad()) return Asked::input_unreadable;
    if (got == Got::answer || !asks_again(again, refused)) break;
    write_refusal(*again, refused, true);
    refused = {};
    out << text::prompt_mode;
    out.flush();
  }
  a.kind = kind_from_answer(kind_answer);
  if (got == Got::answer && echo) out << kind_answer << '\n';
  return got == Got::refused ? Asked::answer_refused : Asked::all;
}

namespace {

// The question whose answer refuses the run, by its short name.
std::string question_name(const Refusal& r, TextForm f) {
  switch (r.question) {
    case Question::kind:
      return text::question_kind.in(f);
    case Question::files:
      return text::question_files.in(f);
    case Question::tasks:
      return text::question_tasks.in(f);
    case Question::first_task:
      return text::question_start.in(f);
    case Question::count:
      break;
  }
  return fill(text::question_count, f, r.task);
}

// What is wrong with a typed answer, and what comes of it.
const Text& answer_reason(Refusal::Why why, bool asked_again) {
  switch (why) {
    case Refusal::negative:
      return asked_again ? text::again_negative : text::answer_negative;
    case Refusal::after_last:
      return asked_again ? text::again_after_last : text::answer_after_last;
    case Refusal::too_large:
      return asked_again ? text::again_too_large : text::answer_too_large;
    default:
      return asked_again ? text::again_unreadable : text::answer_unreadable;
  }
}

}  // namespace

void write_refusal(Out& err, const Refusal& r, bool asked_again) {
  if (r.why == Refusal::out_of_range) {
    write_error(err, text::range_before, r.first, text::range_to, r.last,
                asked_again ? text::again_range : text::range_after);
    return;
  }
  if (r.why == Refusal::too_many) {
    write_error(err, text::total_before, r.first, asked_again ? text::again_total : text::total_after);
    return;
  }
  const std::string question = question_name(r, err.form());
  if (r.why == Refusal::ended)
    write_error(err, question, ": ", text::answer_ended);
  else
    write_error(err, fill(answer_reason(r.why, asked_again), err.form(), question,
                          quoted(r.token) + (r.cut ? "..." : "")));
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
