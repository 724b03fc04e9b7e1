// The questions and their answers, typed or counted from the folder.
#include "questions.h"

#include <algorithm>
#include <climits>
#include <cstddef>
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

// White space as the answers are separated by it.
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads the answers one whole token at a time, so that a typo is named as
// it was typed and never splits into two answers.
class AnswerReader {
 public:
  enum class Got { answer, refused, failed };

  explicit AnswerReader(std::istream& in) : in_(in) {}

  // The next answer, to question `q` (of task `task` for a count).
  Got read(Question q, int task, int& value, Refusal& refused) {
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
    if (!t.number) {
      refused = {Refusal::unreadable, q, task, t.shown, t.cut};
      return Got::refused;
    }
    value = t.value;
    return Got::answer;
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
    return true;
  }

  std::istream& in_;
  bool first_ = true;
};

using Got = AnswerReader::Got;

// What a read that got no answer makes of the questions.
Asked not_all(Got got) { return got == Got::failed ? Asked::input_unreadable : Asked::answer_refused; }

// Asks each task's count, noting the last question asked in `last` and
// `last_task`.
Got ask_counts(AnswerReader& reader, Out& out, Answers& a, Refusal& refused, Question& last, int& last_task) {
  out << text::prompt_counts;
  for (int t = a.first_task; a.task_count > 0 && t <= a.first_task + (a.task_count - 1); ++t) {
    out << text::task_before << t << text::task_after;
    out.flush();
    const Got got = reader.read(Question::count, t, a.counts[t], refused);
    if (got != Got::answer) return got;
    last = Question::count;
    last_task = t;
  }
  out.flush();
  return Got::answer;
}

}  // namespace

Asked ask(std::istream& in, Out& out, Answers& a, Refusal& refused) {
  AnswerReader reader(in);
  auto question = [&](const Text& prompt, Question q, int& answer) {
    out << prompt;
    out.flush();
    return reader.read(q, 0, answer, refused);
  };
  int kind_answer = 0;
  const struct {
    const Text& prompt;
    Question q;
    int& answer;
  } first[] = {{text::prompt_mode, Question::kind, kind_answer},
               {text::prompt_files, Question::files, a.stated_files},
               {text::prompt_tasks, Question::tasks, a.task_count}};
  for (const auto& f : first) {
    const Got got = question(f.prompt, f.q, f.answer);
    if (got != Got::answer) return not_all(got);
  }
  a.kind = kind_from_answer(kind_answer);
  Question last = Question::first_task;
  int last_task = 0;
  bool ended = false;
  const Got start = question(text::prompt_start, Question::first_task, a.first_task);
  if (start == Got::failed) return Asked::input_unreadable;
  // Without tasks the first task's number is never used, and the input may
  // end before it.
  if (start == Got::refused) {
    if (refused.why != Refusal::ended || a.task_count > 0) return Asked::answer_refused;
    refused = {};
    ended = true;
  }
  if (!tasks_fit(a.first_task, a.task_count)) return Asked::tasks_out_of_range;
  const Got counts = ask_counts(reader, out, a, refused, last, last_task);
  if (counts != Got::answer) return not_all(counts);
  if (!ended) {
    const Got got = reader.rest_of_line(last, last_task, refused);
    if (got != Got::answer) return not_all(got);
  }
  return Asked::all;
}

Asked ask_kind(std::istream& in, Out& out, Answers& a, Refusal& refused) {
  out << text::prompt_mode;
  out.flush();
  AnswerReader reader(in);
  int kind_answer = 0;
  const Got got = reader.read(Question::kind, 0, kind_answer, refused);
  if (got == Got::failed) return Asked::input_unreadable;
  a.kind = kind_from_answer(kind_answer);
  // Through the first LF, a CR LF with it; a lone CR ends no line. A refused
  // answer's line goes too, as an accepted one's does.
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  if (in.bad()) return Asked::input_unreadable;
  return got == Got::refused ? Asked::answer_refused : Asked::all;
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
