// The dialogue on its own: which answers a typing user is asked again, and
// what the answers come to once they are taken.
#include "questions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "text_sink.h"

namespace {

using renumber::Asked;

struct Dialogue {
  Asked asked;
  std::string said;  // the lines of answers asked again, or of the refusal
  renumber::Answers answers;
};

Dialogue ask(const std::string& input, bool typed) {
  std::istringstream in(input);
  renumber::Discard dropped;
  rt::TextSink said;
  const renumber::TextForm korean{renumber::Language::korean, renumber::Encoding::utf8};
  renumber::Out questions(dropped, korean), again(said, korean);
  Dialogue d;
  renumber::Refusal refused;
  d.asked = renumber::ask(in, questions, d.answers, refused, typed ? &again : nullptr);
  if (d.asked == Asked::answer_refused) renumber::write_refusal(again, refused, false);
  d.said = said.text;
  return d;
}

// Typed, a refused answer is said and asked again, its line dropped; only
// the end of the input, or Ctrl-Z in a token, still refuses. Tasks that do
// not fit ask again from the number of tasks, with no count of the first
// try left behind. From a pipe the same answers refuse.
TEST(Questions, WhatATypingUserIsAskedAgain) {
  const std::string again = "다시 묻습니다\n";
  const struct {
    const char* name;
    std::string input;
    Asked asked;                   // typed
    std::string said;              // typed
    std::vector<int> counts = {};  // of tasks 0.. once all is asked
  } rows[] = {
      {"typo",
       "1 3 x 9\n2 1 2 1\n",
       Asked::all,
       "renumber: task의 개수: 'x': 32비트 정수로 읽을 수 없는 답이므로 " + again,
       {0, 2, 1}},
      {"negative",
       "1 -3\n3 2 1 2 1\n",
       Asked::all,
       "renumber: 파일의 개수: '-3': 개수는 음수일 수 없으므로 " + again,
       {0, 2, 1}},
      {"tasks_outside_0_to_99",
       "1 3 2 99 5\n1 1 3\n",
       Asked::all,
       "renumber: task 번호 99 ~ 100: 허용 범위 0..99를 벗어나므로 task의 개수부터 " + again,
       {0, 3}},
      // The first try's counts do not stay behind.
      {"total_past_the_largest_number",
       "1 3 2 0 2147483647 5\n1 1 3\n",
       Asked::all,
       "renumber: 파일 수의 합 2147483652: 번호는 2147483647까지만 붙일 수 있으므로 task의 개수부터 " + again,
       {0, 3}},
      {"the_last_answer_again",
       "1 3 1 1 3 x\n2\n",
       Asked::all,
       "renumber: task 1의 개수: 'x': 마지막 답과 같은 줄에 더 적혀 있으므로 " + again,
       {0, 2}},
      {"ended_after_a_typo", "1 3 x", Asked::answer_refused,
       "renumber: task의 개수: 'x': 32비트 정수로 읽을 수 없는 답이므로 " + again +
           "renumber: task의 개수: 답 앞에서 입력이 끝났으므로 아무것도 바꾸지 않았습니다\n"},
      {"ctrl_z_in_a_token", "1 3 2\x1A\n2 1 2 1\n", Asked::answer_refused,
       "renumber: task의 개수: '2\\x1a': 32비트 정수로 읽을 수 없는 답이므로 아무것도 바꾸지 않았습니다\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Dialogue typed = ask(row.input, true);
    EXPECT_EQ(typed.asked, row.asked);
    EXPECT_EQ(typed.said, row.said);
    for (int t = 0; t < renumber::kTasks; ++t)
      EXPECT_EQ(typed.answers.counts[t], t < static_cast<int>(row.counts.size()) ? row.counts[t] : 0) << t;
    EXPECT_EQ(ask(row.input, false).asked, Asked::answer_refused);
  }
}

}  // namespace
