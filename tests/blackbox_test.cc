// The program as a user meets it: answers piped in, the folder before and
// after, the exact bytes on stdout and stderr, the exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "program_run.h"
#include "test_data.h"

namespace {

using rt::Case;
using rt::Files;
using rt::ProgramRun;

// The first `asked` questions, then one per task.
std::string dialogue(int asked, const std::vector<int>& tasks = {}) {
  std::string s;
  for (int i = 0; i < asked; ++i) s += rt::kPrompts[i];
  for (int t : tasks) s += rt::task_prompt(t);
  return rt::cp949(s);
}

// Source files whose content is their own name, as in the worked example.
Files sources(std::initializer_list<const char*> names) {
  Files f;
  for (const char* n : names) f[n] = n;
  return f;
}

// The screen of a run with --auto: the first question, then the others
// with the answers the folder gave, each on its line.
std::string answered(int n, int st, const std::vector<int>& counts) {
  std::string s = rt::kPrompts[0];
  s += rt::kPrompts[1] + std::to_string(n) + "\n";
  s += rt::kPrompts[2] + std::to_string(counts.size()) + "\n";
  s += rt::kPrompts[3] + std::to_string(st) + "\n";
  s += rt::kPrompts[4];
  for (std::size_t i = 0; i < counts.size(); ++i)
    s += rt::task_prompt(st + static_cast<int>(i)) + std::to_string(counts[i]) + "\n";
  return rt::cp949(s);
}

// The note on source files that the answers leave out, for `what` ("first
// ~ last, how many").
std::string left_out(const std::string& what) {
  return "renumber: " + what + "개: 답에 들지 않아 그대로 두었습니다\n";
}

// The line of an answer that refuses the run, to `question` by its short
// name: its token as typed, the end of the input before it, or what stands
// after it on its line.
std::string unreadable(const std::string& question, const std::string& token) {
  return "renumber: " + question + ": '" + token +
         "': 32비트 정수로 읽을 수 없는 답이므로 아무것도 바꾸지 않았습니다\n";
}
std::string ended(const std::string& question) {
  return "renumber: " + question + ": 답 앞에서 입력이 끝났으므로 아무것도 바꾸지 않았습니다\n";
}
std::string after_last(const std::string& question, const std::string& token) {
  return "renumber: " + question + ": '" + token +
         "': 마지막 답과 같은 줄에 더 적혀 있으므로 아무것도 바꾸지 않았습니다\n";
}
std::string negative(const std::string& question, const std::string& token) {
  return "renumber: " + question + ": '" + token +
         "': 개수는 음수일 수 없으므로 아무것도 바꾸지 않았습니다\n";
}
// The note of a forward run whose stated number of files differs from its
// tasks' counts; in a dry run in the conditional.
std::string stated(long long n, long long total, bool dry = false) {
  return "renumber: .info에 " + std::string(dry ? "적을" : "적는") + " 파일 수는 " + std::to_string(n) +
         "개이지만, task마다의 개수를 더하면 " + std::to_string(total) + "개입니다\n";
}
// What ends a line that finds none of the sources, where `name` reads as
// one but is not written as the program writes it.
std::string look_alike(const std::string& name) {
  return "; 여기 " + name +
         " 파일이 있지만, 이름은 프로그램이 쓰는 꼴이라야 합니다: 번호마다 두 자리 이상, 그 밖에 앞에 붙은 0 "
         "없이, "
         "소문자로 (01-01.txt, 01-100.txt)";
}
// The line of a run in a folder that holds none of its files, and then
// `more`.
std::string none_here(const std::string& folder, const std::string& more = "") {
  return "renumber: 01-01.txt: " + folder +
         " 폴더에는 답에 든 파일이 하나도 없으므로 아무것도 바꾸지 않았습니다" + more + "\n";
}

Files with(Files f, const Files& more) {
  for (auto& [k, v] : more) f[k] = v;
  return f;
}

const std::string kInfo = ".info";

std::vector<Case> cases() {
  const Files& worked = rt::kWorkedBefore;
  const Files worked_after = with(rt::kWorkedRenamed, {{kInfo, rt::summary(3)}});
  const std::string refused_range = "task 번호 %s: 허용 범위 0..99를 벗어나므로 아무것도 바꾸지 않았습니다\n";
  const std::string plan = "\n01-01.txt -> .1.in\n01-02.txt -> .2.in\n02-01.txt -> .3.in\n";
  const std::string worked_left_out = left_out("01-01.txt ~ 01-02.txt, 2") + left_out("02-01.txt, 1");
  const std::string worked_missing =
      "renumber: 01-01.txt ~ 01-02.txt -> .1.in ~ .2.in: 파일이 없습니다\n"
      "renumber: 02-01.txt -> .3.in: 파일이 없습니다\n";
  const std::string renamed_already =
      "renumber: 이미 이름을 바꾼 폴더로 보입니다: 같은 답으로 -u를 주면 되돌립니다\n";
  // Names that only look like sources: none of them is a name the pass
  // builds, so none is counted, renamed or named as left out.
  const Files lookalikes = {
      {"1-1.txt", "1-1"}, {"001-01.txt", "001"}, {"01-00.txt", "00"}, {"01-01.txt.bak", "bak"}};
  auto range = [&](const char* r) {
    std::string s = refused_range;
    return "renumber: " + s.replace(s.find("%s"), 2, r);
  };
  return {
      {"worked_run", worked, "1\n3\n2\n1\n2\n1\n", dialogue(5, {1, 2}), worked_after, 0},
      {"output_files_replace_old_info",
       with(worked, {{kInfo, "999999\n2000\nmore\n"}}),
       "2\n3\n2\n1\n2\n1\n",
       dialogue(5, {1, 2}),
       {{".1.out", "01-01.txt"}, {".2.out", "01-02.txt"}, {".3.out", "02-01.txt"}, {kInfo, rt::summary(3)}},
       0,
       "renumber: .info: 파일 수가 바뀌었습니다: 999999 -> 3\n"},
      {"any_mode_but_1_is_output",
       sources({"01-01.txt"}),
       "-1 1 1 1 1",
       dialogue(5, {1}),
       {{".1.out", "01-01.txt"}, {kInfo, rt::summary(1)}},
       0},
      {"all_answers_on_one_line", worked, rt::kWorkedAnswers, dialogue(5, {1, 2}), worked_after, 0},
      // Without tasks the first task's number is not used, and the input may
      // end before it.
      {"no_tasks_and_no_first_task", worked, "1 7 0", dialogue(5), with(worked, {{kInfo, rt::summary(7)}}), 0,
       stated(7, 0) + worked_left_out},
      // A count cannot be negative: no .info is written, nothing renamed.
      // From a pipe the folder is not looked at before the answers: with
      // no tasks, an empty folder still gets its .info.
      {"no_tasks_in_an_empty_folder", {}, "1 7 0", dialogue(5), {{kInfo, rt::summary(7)}}, 0, stated(7, 0)},
      {"minus_zero_counts_are_zero", worked, "1 -0 -0 -7", dialogue(5),
       with(worked, {{kInfo, rt::summary(0)}}), 0, worked_left_out},
      {"negative_stated_count_refused", {}, "1 -5 0 0", dialogue(2), {}, 2, negative("파일의 개수", "-5")},
      // .info records the stated number, which the run says differs from
      // the tasks' counts before it renames; the dry run in the conditional.
      {"stated_count_differs_from_the_tasks",
       sources({"01-01.txt"}),
       "1 10 1 1 1",
       dialogue(5, {1}),
       {{".1.in", "01-01.txt"}, {kInfo, rt::summary(10)}},
       0,
       stated(10, 1)},
      {"stated_count_differs_from_the_tasks_in_a_dry_run",
       sources({"01-01.txt"}),
       "1 10 1 1 1",
       dialogue(5, {1}) + "\n01-01.txt -> .1.in\n",
       sources({"01-01.txt"}),
       0,
       stated(10, 1, true),
       {"-n"}},
      {"stated_count_past_the_counts_of_many_tasks", worked, "1 31 2 1 2 1", dialogue(5, {1, 2}),
       with(rt::kWorkedRenamed, {{kInfo, rt::summary(31)}}), 0, stated(31, 3)},
      // An undo writes no .info, and says nothing of its count.
      {"undo_says_nothing_of_the_stated_count",
       rt::kWorkedRenamed,
       "1 31 2 1 2 1",
       dialogue(5, {1, 2}),
       worked,
       0,
       "",
       {"-u"}},
      {"task_zero",
       sources({"00-01.txt", "00-02.txt"}),
       "1 2 1 0 2",
       dialogue(5, {0}),
       {{".1.in", "00-01.txt"}, {".2.in", "00-02.txt"}, {kInfo, rt::summary(2)}},
       0},
      {"tasks_from_three_with_an_empty_one",
       sources({"03-01.txt", "03-02.txt", "03-03.txt", "05-01.txt", "05-02.txt"}),
       "1 5 3 3 3 0 2",
       dialogue(5, {3, 4, 5}),
       {{".1.in", "03-01.txt"},
        {".2.in", "03-02.txt"},
        {".3.in", "03-03.txt"},
        {".4.in", "05-01.txt"},
        {".5.in", "05-02.txt"},
        {kInfo, rt::summary(5)}},
       0},
      {"no_tasks_at_any_start", worked, "1 0 0 500", dialogue(5), with(worked, {{kInfo, rt::summary(0)}}), 0,
       worked_left_out},
      {"missing_source_uses_its_number",
       sources({"01-01.txt", "01-03.txt"}),
       "1 3 1 1 3",
       dialogue(5, {1}),
       {{".1.in", "01-01.txt"}, {".3.in", "01-03.txt"}, {kInfo, rt::summary(3)}},
       1,
       "renumber: 01-02.txt -> .2.in: 파일이 없습니다\n"},
      {"existing_target_is_kept",
       with(worked, {{".2.in", "keep me"}}),
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}),
       {{".1.in", "01-01.txt"},
        {"01-02.txt", "01-02.txt"},
        {".2.in", "keep me"},
        {".3.in", "02-01.txt"},
        {kInfo, rt::summary(3)}},
       1,
       "renumber: 01-02.txt -> .2.in: 같은 이름의 파일이 이미 있습니다\n"},
      {"index_of_three_digits_after_a_long_gap",
       sources({"01-01.txt", "01-100.txt"}),
       "1 100 1 1 100",
       dialogue(5, {1}),
       {{".1.in", "01-01.txt"}, {".100.in", "01-100.txt"}, {kInfo, rt::summary(100)}},
       1,
       "renumber: 01-02.txt ~ 01-99.txt -> .2.in ~ .99.in: 파일이 없습니다\n"},
      {"tasks_past_99_refused", worked, "1 3 2 99 1 1", dialogue(4), worked, 2, range("99 ~ 100")},
      {"negative_count_then_another_task_refused", sources({"01-01.txt", "02-01.txt", "02-02.txt"}),
       "1 3 2 1 -1 2", dialogue(5, {1}), sources({"01-01.txt", "02-01.txt", "02-02.txt"}), 2,
       negative("task 1의 개수", "-1")},
      {"negative_task_refused", worked, "1 3 1 -1 1", dialogue(4), worked, 2, range("-1 ~ -1")},
      {"largest_start_refused", worked, "1 3 2 2147483647 1 1", dialogue(4), worked, 2,
       range("2147483647 ~ 2147483648")},
      {"total_past_the_largest_number_refused", worked, "1 3 2 1 2147483647 1", dialogue(5, {1, 2}), worked,
       2,
       "renumber: 파일 수의 합 2147483648: 번호는 2147483647까지만 붙일 수 있으므로 아무것도 바꾸지 "
       "않았습니다\n"},
      {"huge_count",
       sources({"01-01.txt", "01-02.txt", "01-03.txt"}),
       "1 2147483647 1 1 2147483647",
       dialogue(5, {1}),
       {{".1.in", "01-01.txt"},
        {".2.in", "01-02.txt"},
        {".3.in", "01-03.txt"},
        {kInfo, rt::summary(2147483647)}},
       1,
       "renumber: 01-04.txt ~ 01-2147483647.txt -> .4.in ~ .2147483647.in: 파일이 없습니다\n"},
      {"total_of_exactly_the_largest_number",
       sources({"01-01.txt", "02-01.txt"}),
       "2 2147483647 2 1 2147483646 1",
       dialogue(5, {1, 2}),
       {{".1.out", "01-01.txt"}, {".2147483647.out", "02-01.txt"}, {kInfo, rt::summary(2147483647)}},
       1,
       "renumber: 01-02.txt ~ 01-2147483646.txt -> .2.out ~ .2147483646.out: 파일이 없습니다\n"},

      // A second run by mistake: no source left, every target there.
      {"renamed_already", worked_after, rt::kWorkedAnswers, dialogue(5, {1, 2}), worked_after, 1,
       worked_missing + renamed_already},
      {"renamed_already_in_a_dry_run",
       worked_after,
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}),
       worked_after,
       1,
       worked_missing + renamed_already,
       {"-n"}},
      // A name the pass does not build is no source of the run.
      {"renamed_already_beside_a_stray_name", with(worked_after, {{"1-1.txt", "x"}}), rt::kWorkedAnswers,
       dialogue(5, {1, 2}), with(worked_after, {{"1-1.txt", "x"}}), 1, worked_missing + renamed_already},
      {"partly_renamed_is_not_renamed_already",
       {{".1.in", "01-01.txt"}, {".2.in", "01-02.txt"}},
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}),
       {{".1.in", "01-01.txt"}, {".2.in", "01-02.txt"}, {kInfo, rt::summary(3)}},
       1,
       worked_missing},
      {"a_source_left_is_not_renamed_already", with(rt::kWorkedRenamed, {{"02-01.txt", "again"}}),
       rt::kWorkedAnswers, dialogue(5, {1, 2}),
       with(rt::kWorkedRenamed, {{"02-01.txt", "again"}, {kInfo, rt::summary(3)}}), 1,
       "renumber: 01-01.txt ~ 01-02.txt -> .1.in ~ .2.in: 파일이 없습니다\n"
       "renumber: 02-01.txt -> .3.in: 같은 이름의 파일이 이미 있습니다\n"},

      // Source files the answers leave out are named, one line per task,
      // and change nothing else: not the folder, not the exit status.
      {"left_out_by_a_short_count_and_outside_the_tasks",
       with(sources({"00-07.txt", "01-01.txt", "01-02.txt", "01-03.txt", "01-05.txt", "02-01.txt"}),
            lookalikes),
       "1 2 1 1 2", dialogue(5, {1}),
       with(lookalikes, {{".1.in", "01-01.txt"},
                         {".2.in", "01-02.txt"},
                         {"00-07.txt", "00-07.txt"},
                         {"01-03.txt", "01-03.txt"},
                         {"01-05.txt", "01-05.txt"},
                         {"02-01.txt", "02-01.txt"},
                         {kInfo, rt::summary(2)}}),
       0, left_out("00-07.txt, 1") + left_out("01-03.txt ~ 01-05.txt, 2") + left_out("02-01.txt, 1")},
      {"left_out_after_a_failure_in_a_dry_run",
       with(worked, {{".1.in", "keep me"}}),
       "1 1 1 1 1",
       dialogue(5, {1}),
       with(worked, {{".1.in", "keep me"}}),
       1,
       "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n" + left_out("01-02.txt, 1") +
           left_out("02-01.txt, 1"),
       {"-n"}},

      // The options. A dry run shows the plan after the dialogue and
      // changes nothing; an undo renames the targets back.
      {"dry_run", worked, rt::kWorkedAnswers, dialogue(5, {1, 2}) + plan, worked, 0, "", {"--dry-run"}},
      {"dry_run_short_after_double_dash_ends_options",
       worked,
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}) + plan,
       worked,
       0,
       "",
       {"-n", "--"}},
      {"dry_run_reports_what_would_fail",
       with(worked, {{".2.in", "keep me"}}),
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}) + "\n01-01.txt -> .1.in\n02-01.txt -> .3.in\n",
       with(worked, {{".2.in", "keep me"}}),
       1,
       "renumber: 01-02.txt -> .2.in: 같은 이름의 파일이 이미 있습니다\n",
       {"-n"}},
      {"dry_run_on_a_huge_count",
       sources({"01-01.txt", "01-02.txt"}),
       "1 2147483647 1 1 2147483647",
       dialogue(5, {1}) + "\n01-01.txt -> .1.in\n01-02.txt -> .2.in\n",
       sources({"01-01.txt", "01-02.txt"}),
       1,
       "renumber: 01-03.txt ~ 01-2147483647.txt -> .3.in ~ .2147483647.in: 파일이 없습니다\n",
       {"-n"}},
      {"undo_gives_the_names_back",
       worked_after,
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}),
       with(worked, {{kInfo, rt::summary(3)}}),
       0,
       "",
       {"--undo"}},
      {"undo_on_a_huge_count_with_a_gap",
       {{".1.in", "01-01.txt"}, {".3.in", "01-03.txt"}},
       "1 3 1 1 2147483647",
       dialogue(5, {1}),
       sources({"01-01.txt", "01-03.txt"}),
       1,
       "renumber: .2.in -> 01-02.txt: 파일이 없습니다\n"
       "renumber: .4.in ~ .2147483647.in -> 01-04.txt ~ 01-2147483647.txt: 파일이 없습니다\n",
       {"-u"}},
      {"undo_never_replaces",
       with(rt::kWorkedRenamed, {{"01-02.txt", "new"}}),
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}),
       {{"01-01.txt", "01-01.txt"}, {".2.in", "01-02.txt"}, {"01-02.txt", "new"}, {"02-01.txt", "02-01.txt"}},
       1,
       "renumber: .2.in -> 01-02.txt: 같은 이름의 파일이 이미 있습니다\n",
       {"-u"}},
      {"undo_dry_run",
       rt::kWorkedRenamed,
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}) + "\n.1.in -> 01-01.txt\n.2.in -> 01-02.txt\n.3.in -> 02-01.txt\n",
       rt::kWorkedRenamed,
       0,
       "",
       {"-un"}},
      // Quiet: no questions, and the rest as it was; a quiet dry run's
      // stdout is the plan alone.
      {"quiet", worked, rt::kWorkedAnswers, "", worked_after, 0, "", {"-q"}},
      {"quiet_dry_run", worked, rt::kWorkedAnswers, plan.substr(1), worked, 0, "", {"-nq"}},
      {"quiet_dry_run_reports_what_would_fail",
       with(worked, {{".2.in", "keep me"}}),
       rt::kWorkedAnswers,
       "01-01.txt -> .1.in\n02-01.txt -> .3.in\n",
       with(worked, {{".2.in", "keep me"}}),
       1,
       "renumber: 01-02.txt -> .2.in: 같은 이름의 파일이 이미 있습니다\n",
       {"--dry-run", "--quiet"}},
      {"quiet_undo",
       worked_after,
       rt::kWorkedAnswers,
       "",
       with(worked, {{kInfo, rt::summary(3)}}),
       0,
       "",
       {"-qu"}},
      {"quiet_refusal", worked, "1 3 2 99 1 1", "", worked, 2, range("99 ~ 100"), {"-q"}},

      // --auto: the kind of files is asked, the folder gives the rest.
      {"auto_worked_example", worked, "1\n", answered(3, 1, {2, 1}), worked_after, 0, "", {"-a"}},
      {"auto_output_files",
       worked,
       "2",
       answered(3, 1, {2, 1}),
       {{".1.out", "01-01.txt"}, {".2.out", "01-02.txt"}, {".3.out", "02-01.txt"}, {kInfo, rt::summary(3)}},
       0,
       "",
       {"--auto"}},
      {"auto_gap_is_missing_and_keeps_its_number",
       sources({"01-01.txt", "01-03.txt", "02-01.txt"}),
       "1",
       answered(4, 1, {3, 1}),
       {{".1.in", "01-01.txt"}, {".3.in", "01-03.txt"}, {".4.in", "02-01.txt"}, {kInfo, rt::summary(4)}},
       1,
       "renumber: 01-02.txt -> .2.in: 파일이 없습니다\n",
       {"-a"}},
      {"auto_from_task_three_with_an_empty_task",
       with(sources({"03-01.txt", "03-02.txt", "05-01.txt", "05-02.txt"}), lookalikes),
       "1",
       answered(4, 3, {2, 0, 2}),
       with(lookalikes, {{".1.in", "03-01.txt"},
                         {".2.in", "03-02.txt"},
                         {".3.in", "05-01.txt"},
                         {".4.in", "05-02.txt"},
                         {kInfo, rt::summary(4)}}),
       0,
       "",
       {"-a"}},
      // A source the answers name is missing where a look-alike of it in
      // other padding is here: nothing is renamed, the first pair is named.
      {"look_alikes_stand_in_for_sources", sources({"01-001.txt", "01-002.txt", "01-100.txt"}),
       "1 100 1 1 100", dialogue(5, {1}), sources({"01-001.txt", "01-002.txt", "01-100.txt"}), 2,
       "renumber: 01-01.txt: 비슷한 이름만 있고 답에 든 파일은 없는 것이 2개이므로 아무것도 바꾸지 "
       "않았습니다" +
           look_alike("01-001.txt") + "\n"},
      {"look_alikes_stand_in_for_sources_in_a_dry_run",
       sources({"1-2.txt", "001-02.txt", "01-01.txt"}),
       "1 2 1 1 2",
       dialogue(5, {1}),
       sources({"1-2.txt", "001-02.txt", "01-01.txt"}),
       2,
       "renumber: 01-02.txt: 비슷한 이름만 있고 답에 든 파일은 없는 것이 1개이므로 아무것도 바꾸지 "
       "않았습니다" +
           look_alike("001-02.txt") + "\n",
       {"-n"}},
      {"look_alikes_stand_in_for_the_sources_auto_counts",
       sources({"01-001.txt", "01-100.txt"}),
       "1",
       answered(100, 1, {100}),
       sources({"01-001.txt", "01-100.txt"}),
       2,
       "renumber: 01-01.txt: 비슷한 이름만 있고 답에 든 파일은 없는 것이 1개이므로 아무것도 바꾸지 "
       "않았습니다" +
           look_alike("01-001.txt") + "\n",
       {"-a"}},
      // Beyond the counts, or beside its own canonical name, a look-alike
      // stands in for nothing.
      {"look_alikes_the_answers_do_not_name",
       sources({"01-01.txt", "01-01.txt.bak", "01-002.txt", "1-1.txt"}),
       "1 1 1 1 1",
       dialogue(5, {1}),
       {{".1.in", "01-01.txt"},
        {"01-01.txt.bak", "01-01.txt.bak"},
        {"01-002.txt", "01-002.txt"},
        {"1-1.txt", "1-1.txt"},
        {kInfo, rt::summary(1)}},
       0},
      {"auto_with_nothing_to_rename",
       lookalikes,
       "1",
       dialogue(1),
       lookalikes,
       2,
       "renumber: 바꿀 파일(01-01.txt 꼴)이 없으므로 아무것도 바꾸지 않았습니다" + look_alike("001-01.txt") +
           "\n",
       {"-a"}},
      {"auto_in_a_renamed_folder",
       worked_after,
       "1",
       dialogue(1),
       worked_after,
       2,
       "renumber: 바꿀 파일(01-01.txt 꼴)이 없고 이미 이름을 바꾼 폴더로 보이므로 아무것도 바꾸지 "
       "않았습니다\n",
       {"-a"}},
      // --auto counts only the sources present: beside its own kind's
      // targets (a run cut short) it would number the rest from 1 again,
      // and beside the other kind's series of another length it would
      // shift the pairs. Refused, the dry run alike, with the counts it took
      // in words, to correct and type: as a command they would be pasted.
      {"auto_in_a_folder_renamed_halfway",
       with(rt::kWorkedRenamed, sources({"02-01.txt", "02-02.txt"})),
       "1",
       dialogue(1),
       with(rt::kWorkedRenamed, sources({"02-01.txt", "02-02.txt"})),
       2,
       "renumber: .1.in ~ .3.in: 이미 있는데 -a는 남은 파일만 세어 번호를 처음부터 다시 붙이므로 아무것도 "
       "바꾸지 "
       "않았습니다\n"
       "renumber: -a 대신 끊긴 실행이 받은 개수를 답으로 주십시오. -a가 센 남은 파일: task 2: 2개\n",
       {"-a"}},
      {"auto_dry_run_in_a_folder_renamed_halfway",
       with(sources({"01-02.txt"}), {{".1.in", "01-01.txt"}}),
       "1",
       dialogue(1),
       with(sources({"01-02.txt"}), {{".1.in", "01-01.txt"}}),
       2,
       "renumber: .1.in: 이미 있는데 -a는 남은 파일만 세어 번호를 처음부터 다시 붙이므로 아무것도 바꾸지 "
       "않았습니다\n"
       "renumber: -a 대신 끊긴 실행이 받은 개수를 답으로 주십시오. -a가 센 남은 파일: task 1: 2개\n",
       {"-an"}},
      {"auto_beside_the_other_kind_of_another_length",
       with({{".1.in", "in 1"}, {".2.in", "in 2"}}, sources({"01-01.txt", "02-01.txt", "02-02.txt"})),
       "2",
       dialogue(1),
       with({{".1.in", "in 1"}, {".2.in", "in 2"}}, sources({"01-01.txt", "02-01.txt", "02-02.txt"})),
       2,
       "renumber: -a가 센 파일은 3개인데 .1.in ~ .2.in 파일은 2번까지입니다. task의 마지막 파일이 빠지면 "
       "뒤의 "
       "번호가 모두 밀리므로 아무것도 바꾸지 않았습니다\n"
       "renumber: -a 대신 다른 종류의 파일을 바꾼 실행이 받은 개수를 답으로 주십시오. 바꾼 파일에는 번호만 "
       "남습니다. -a가 센 개수: task 1: 1개, task 2: 2개\n",
       {"-a"}},
      // The other kind's series reaches as far as -a counts, a gap in it
      // included: the pairs hold, and the run goes through.
      {"auto_beside_the_other_kind_of_the_same_length",
       with(worked, {{".1.in", "in 1"}, {".3.in", "in 3"}}),
       "2",
       answered(3, 1, {2, 1}),
       {{".1.in", "in 1"},
        {".3.in", "in 3"},
        {".1.out", "01-01.txt"},
        {".2.out", "01-02.txt"},
        {".3.out", "02-01.txt"},
        {kInfo, rt::summary(3)}},
       0,
       "renumber: .2.out: 짝이 되는 파일이 없습니다 (.2.in)\n",
       {"-a"}},
      // --auto goes on nothing but its one answer.
      {"auto_without_an_answer",
       worked,
       "",
       dialogue(1),
       worked,
       2,
       "renumber: 파일 종류: 답 앞에서 입력이 끝났으므로 아무것도 바꾸지 않았습니다\n",
       {"-a"}},
      {"auto_with_letters",
       worked,
       "one\n",
       dialogue(1),
       worked,
       2,
       "renumber: 파일 종류: 'one': 32비트 정수로 읽을 수 없는 답이므로 아무것도 바꾸지 않았습니다\n",
       {"-a"}},
      {"auto_with_too_large_a_number",
       worked,
       "99999999999\n",
       dialogue(1),
       worked,
       2,
       "renumber: 파일 종류: '99999999999': 32비트 정수로 읽을 수 없는 답이므로 아무것도 바꾸지 않았습니다\n",
       {"-a"}},
      {"auto_dry_run_reads_only_the_first_answer",
       worked,
       "1 9 9 9 9",
       answered(3, 1, {2, 1}) + plan.substr(1),  // its lines are ended: no empty line
       worked,
       0,
       "",
       {"-an"}},
      {"undo_names_nothing_left_out",
       with(rt::kWorkedRenamed, {{"05-01.txt", "05-01.txt"}}),
       rt::kWorkedAnswers,
       dialogue(5, {1, 2}),
       with(worked, {{"05-01.txt", "05-01.txt"}}),
       0,
       "",
       {"-u"}},
  };
}

TEST_P(ProgramRun, FolderOutputAndStatus) {
  const Case& c = GetParam();
  rt::TempDir t;
  rt::write_files(t.work(), rt::on_disk(c.before));
  rt::Outcome r = rt::run(t, c.input, c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, rt::text_file(c.out));
  EXPECT_EQ(r.err, rt::text_file(rt::cp949(c.err)));
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(c.after));
}

// --auto counts a name as the system matches it: on POSIX only the exact
// name, on Windows with letter case ignored.
TEST(ProgramAuto, LetterCaseCountsAsTheSystemMatchesNames) {
  rt::TempDir t;
  rt::write_files(t.work(), {{"01-01.TXT", "upper"}, {"02-01.txt", "lower"}});
  rt::Outcome r = rt::run(t, "1", {"-a"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (rt::under_wine()) {
    EXPECT_EQ(r.out, rt::text_file(answered(2, 1, {1, 1})));
    EXPECT_EQ(rt::read_folder(t.work()),
              rt::on_disk({{".1.in", "upper"}, {".2.in", "lower"}, {kInfo, rt::summary(2)}}));
  } else {
    // 01-01.TXT is not 01-01.txt here, so the run starts at task 2.
    EXPECT_EQ(r.out, rt::text_file(answered(1, 2, {1})));
    EXPECT_EQ(rt::read_folder(t.work()),
              rt::on_disk({{"01-01.TXT", "upper"}, {".1.in", "lower"}, {kInfo, rt::summary(1)}}));
  }
}

// --auto reads its one answer and its line through the first LF and no
// more, so that the rest of stdin, a file or a pipe, is left for the next
// program; an answer it refuses takes its line along all the same. A lone
// CR ends no line.
TEST(ProgramAuto, LeavesTheRestOfStdinUnread) {
  struct Row {
    const char* input;
    const char* left;
    bool refused = false;
  } rows[] = {
      {"1\nfor the next command\n", "for the next command\n"},
      {"1 2 3\nrest\n", "rest\n"},
      {"  1 2 3\r\nrest\n", "rest\n"},
      {"1\rstill the first line\nrest\n", "rest\n"},
      {"1 2 3", ""},
      {"abc\nrest\n", "rest\n", true},
      {"1x 2\nrest\n", "rest\n", true},
  };
  for (const Row& row : rows) {
    for (const char* shell :
         {"\"$@\" -aq; s=$?; cat; exit $s", "cat | { \"$@\" -aq; s=$?; cat; exit $s; }"}) {
      SCOPED_TRACE(std::string(shell) + " < " + row.input);
      rt::TempDir t;
      rt::write_files(t.work(), rt::kWorkedBefore);
      std::vector<std::string> words = {"sh", "-c", shell, "sh"};
      words.insert(words.end(), rt::command.begin(), rt::command.end());
      rt::Outcome r = rt::finish(t, rt::start(t, row.input, words));
      EXPECT_EQ(r.status, row.refused ? 2 : 0);
      EXPECT_EQ(r.out, row.left);
      EXPECT_EQ(
          rt::read_folder(t.work()),
          row.refused ? rt::kWorkedBefore : rt::on_disk(with(rt::kWorkedRenamed, {{kInfo, rt::summary(3)}})));
    }
  }
}

// A folder renamed already is told by the one listing of the folder, which
// records the targets it meets: no target is looked at on its own.
TEST(ProgramRenamedAlready, ToldByTheListingAlone) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (std::system("strace -V >/dev/null 2>&1") != 0) RT_SKIP(tool) << "needs strace";
  Files renamed;
  for (int i = 1; i <= 50; ++i) renamed["." + std::to_string(i) + ".in"] = "x";
  for (const char* args : {"-q", "-qn"}) {
    SCOPED_TRACE(args);
    rt::TempDir t;
    rt::write_files(t.work(), renamed);
    const std::string calls = (t.root() / "calls").string();
    std::vector<std::string> words = {"strace", "-qq", "-f", "-o", calls, "-e", "trace=%stat,%file"};
    words.insert(words.end(), rt::command.begin(), rt::command.end());
    words.push_back(args);
    rt::Outcome r = rt::finish(t, rt::start(t, "1 50 2 1 25 25", words));
    // The status is the table's to check: a leak checker cannot end its
    // run under a tracer.
    EXPECT_NE(r.err.find(rt::cp949("이미 이름을 바꾼 폴더로 보입니다")), std::string::npos) << r.err;
    const std::string traced = rt::read_file(calls);
    for (int i = 1; i <= 50; ++i)
      EXPECT_EQ(traced.find("\"." + std::to_string(i) + ".in\""), std::string::npos) << i << "\n" << traced;
  }
}

// The targets count as the platform matches names: on Windows .1.IN is
// .1.in, which an undo with the same answers takes back; elsewhere it is
// another name, and the folder holds none of the run's files.
TEST(ProgramRenamedAlready, TargetsInAnotherLetterCase) {
  const Files renamed = {{".1.IN", "01-01.txt"}, {".2.In", "01-02.txt"}};
  rt::TempDir t;
  rt::write_files(t.work(), renamed);
  const rt::Outcome r = rt::run(t, "1 2 1 1 2", {"-nq"});
  EXPECT_EQ(r.status, rt::under_wine() ? 1 : 2);
  const std::string missing = "renumber: 01-01.txt ~ 01-02.txt -> .1.in ~ .2.in: 파일이 없습니다\n";
  const std::string hint = "renumber: 이미 이름을 바꾼 폴더로 보입니다: 같은 답으로 -u를 주면 되돌립니다\n";
  EXPECT_EQ(r.err, rt::text_file(rt::cp949(rt::under_wine() ? missing + hint : none_here("'work'"))));
  EXPECT_EQ(rt::read_folder(t.work()), renamed);
}

// A name that the listing shows only in another letter case is not the
// run's on Linux, on any mount: neither renamed nor taken back, and said, in
// the real run and the dry run alike. Windows ignores letter case.
TEST(ProgramLetterCase, ANameOnlyInAnotherLetterCaseIsNotTheRuns) {
  const std::string not_renamed = "이름을 바꾸지 않았습니다: 대소문자만 다른 ";
  struct Row {
    const char* name;
    Files before;
    const char* args;
    std::string err;  // on Linux
    Files after;      // on Linux, by the real run
    Files after_on_windows;
  } rows[] = {
      {"forward",
       {{"01-01.TXT", "upper"}, {"01-02.txt", "lower"}},
       "-q",
       "renumber: 01-01.txt -> .1.in: " + not_renamed + "01-01.TXT 파일만 있습니다\n",
       {{"01-01.TXT", "upper"}, {".2.in", "lower"}, {kInfo, rt::summary(2)}},
       {{".1.in", "upper"}, {".2.in", "lower"}, {kInfo, rt::summary(2)}}},
      {"undo",
       {{".1.in", "a"}, {".2.IN", "MINE"}},
       "-uq",
       "renumber: .2.in -> 01-02.txt: " + not_renamed + ".2.IN 파일만 있습니다\n",
       {{"01-01.txt", "a"}, {".2.IN", "MINE"}},
       {{"01-01.txt", "a"}, {"01-02.txt", "MINE"}}},
  };
  for (const Row& row : rows) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (dry ? " dry run" : ""));
      rt::TempDir t;
      rt::write_files(t.work(), row.before);
      std::vector<std::string> args = {row.args};
      if (dry) args.push_back("-n");
      const rt::Outcome r = rt::run(t, "1 2 1 1 2", args);
      if (rt::under_wine()) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(dry ? row.before : row.after_on_windows));
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, rt::cp949(row.err));
      EXPECT_EQ(rt::read_folder(t.work()), dry ? row.before : row.after);
    }
  }
}

// Each answer is one whole token, a sign and digits within 32 bits; one
// that is not, the end of the input before an answer, and anything after
// the last answer on its line refuse the run before anything changes: the
// real run, the dry run (no plan) and the undo alike.
TEST(ProgramAnswers, AnAnswerThatCannotBeReadRefusesTheRun) {
  const std::string kind = "파일 종류", files = "파일의 개수", tasks = "task의 개수",
                    start = "시작 task 번호";
  const auto count = [](int t) { return "task " + std::to_string(t) + "의 개수"; };
  const struct {
    const char* name;
    std::string input;
    std::string err;
  } rows[] = {
      {"empty", "", ended(kind)},
      {"end_at_files", "1\n", ended(files)},
      {"end_at_tasks", "1 3", ended(tasks)},
      {"end_at_first_task", "1 3 2\n", ended(start)},
      {"end_at_a_count", "1 3 2 1", ended(count(1))},
      {"end_at_the_last_count", "1 3 2 1 2\n", ended(count(2))},
      {"letters_at_kind", "in 3 2 1 2 1\n", unreadable(kind, "in")},
      {"letters_at_files", "1 abc 2 1 2 1\n", unreadable(files, "abc")},
      {"letters_at_tasks", "1 3 two 1 2 1\n", unreadable(tasks, "two")},
      {"letters_at_first_task", "1 3 2 a 2 1\n", unreadable(start, "a")},
      {"letters_at_a_count", "1 3 2 1 l 1\n", unreadable(count(1), "l")},
      {"letters_at_the_last_count", "1 3 2 1 2 o\n", unreadable(count(2), "o")},
      {"lone_minus", "1 3 - 1 2 1\n", unreadable(tasks, "-")},
      {"lone_plus", "1 + 2 1 2 1\n", unreadable(files, "+")},
      // A sign stands first or not at all: 2-1 is not -21.
      {"minus_inside", "1 3 2 1 2-1 1\n", unreadable(count(1), "2-1")},
      {"plus_inside", "1 3+1 2 1 2 1\n", unreadable(files, "3+1")},
      {"digit_then_letter", "1 3 2x 1 2 1\n", unreadable(tasks, "2x")},
      {"hex", "1 3 0x2 1 2 1\n", unreadable(tasks, "0x2")},
      {"number_then_letters", "1 12abc 2 1 2 1\n", unreadable(files, "12abc")},
      {"files_too_large", "1 99999999999 2 1 2 1\n", unreadable(files, "99999999999")},
      {"files_one_past_the_largest", "1 2147483648 2 1 2 1\n", unreadable(files, "2147483648")},
      {"files_one_below_the_smallest", "1 -2147483649 2 1 2 1\n", unreadable(files, "-2147483649")},
      {"count_too_large", "1 3 2 1 2 4294967297\n", unreadable(count(2), "4294967297")},
      {"commas", "1, 3, 2, 1, 2, 1\n", unreadable(kind, "1,")},
      {"text_after_the_last_answer", "1 3 2 1 2 1 x\n", after_last(count(2), "x")},
      {"letters_glued_to_the_last_answer", "1 3 2 1 2 1x\n", unreadable(count(2), "1x")},
      {"an_answer_too_many", "1 3 2 1 2 1 1\n", after_last(count(2), "1")},
      {"text_after_an_unused_first_task", "1 3 0 1 rest", after_last(start, "rest")},
      {"letters_at_an_unused_first_task", "1 3 0 abc\n", unreadable(start, "abc")},
      {"long_token_is_cut", "1 3 2 1 2 123456789012345678901234567890\n",
       "renumber: task 2의 개수: '12345678901234567890'...: 32비트 정수로 읽을 수 없는 답이므로 아무것도 "
       "바꾸지 "
       "않았습니다\n"},
      {"not_ascii_is_escaped", "1 3 2 1 2 \xEF\xBC\x91\n", unreadable(count(2), "\\xef\\xbc\\x91")},
      {"byte_order_mark_past_the_start",
       "1 \xEF\xBB\xBF"
       "3 2 1 2 1\n",
       unreadable(files, "\\xef\\xbb\\xbf3")},
      {"part_of_a_byte_order_mark",
       "\xEF\xBB"
       "1 3 2 1 2 1\n",
       unreadable(kind, "\\xef\\xbb1")},
      {"text_after_a_cr_on_the_last_answers_line", "1 3 2 1 2 1\rjunk\n", after_last(count(2), "junk")},
      {"end_at_the_first_task_of_one", "1 3 1\n", ended(start)},
      // A count below 0; 0 and -0 are counts, and the kind and the first
      // task are no counts.
      {"negative_files", "1 -3 2 1 2 1\n", negative(files, "-3")},
      {"negative_tasks", "1 3 -2 1 2 1\n", negative(tasks, "-2")},
      {"negative_count", "1 3 2 1 -1 1\n", negative(count(1), "-1")},
      {"smallest_count", "-1 -2147483648 2 1 2 1\n", negative(files, "-2147483648")},
  };
  const Files before = with(rt::kWorkedBefore, {{kInfo, "29\n2000\n"}});
  for (const auto& row : rows)
    for (const char* option : {"-q", "-nq", "-uq"}) {
      SCOPED_TRACE(std::string(row.name) + " " + option);
      rt::TempDir t;
      rt::write_files(t.work(), before);
      const rt::Outcome r = rt::run(t, row.input, {option});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, rt::text_file(rt::cp949(row.err)));
      EXPECT_EQ(rt::read_folder(t.work()), before);
    }
}

// What separates the answers and how a number may be written: the run and
// its dry run take all of these as the worked example.
TEST(ProgramAnswers, BlanksSignsAndZerosAreRead) {
  const struct {
    const char* name;
    const char* input;
  } rows[] = {
      {"one_per_line", "1\n3\n2\n1\n2\n1\n"},
      {"all_on_one_line", "1 3 2 1 2 1\n"},
      {"crlf_line_ends", "1\r\n3\r\n2\r\n1\r\n2\r\n1\r\n"},
      {"tabs", "1\t3\t2\t1\t2\t1\n"},
      {"blank_lines_vt_and_ff", "\n\n1\v3\f2 1\n\n2 1 \t\r\n"},
      {"plus_signs", "+1 +3 +2 +1 +2 +1\n"},
      {"leading_zeros", "1 003 2 01 002 001\n"},
      {"byte_order_mark",
       "\xEF\xBB\xBF"
       "1 3 2 1 2 1\n"},
      {"byte_order_mark_then_a_line_end", "\xEF\xBB\xBF\r\n1\r\n3 2 1 2 1\r\n"},
      {"no_line_end_after_the_last_answer", "1 3 2 1 2 1"},
      {"lines_after_the_last_answers_line", "1 3 2 1 2 1\nnot an answer\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), rt::kWorkedBefore);
    const rt::Outcome dry = rt::run(t, row.input, {"-nq"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.out, rt::text_file("01-01.txt -> .1.in\n01-02.txt -> .2.in\n02-01.txt -> .3.in\n"));
    EXPECT_EQ(dry.err, "");
    const rt::Outcome r = rt::run(t, row.input, {"-q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(with(rt::kWorkedRenamed, {{kInfo, rt::summary(3)}})));
  }
}

// A run in a folder that holds none of the files the answers name, under
// either of their names, is the wrong folder: refused, forward, dry and
// undo alike, with no .info written there.
TEST(ProgramWrongFolder, HoldingNoneOfTheFilesRefuses) {
  const struct {
    const char* name;
    Files before;
    bool native_only = false;
    // The look-alike that a forward run names, the first by task, index and
    // name.
    const char* look_alike = nullptr;
  } rows[] = {
      {"empty", {}},
      {"with_an_info_of_its_own", {{kInfo, "29\n2000\n"}, {"notes.txt", "notes"}}},
      {"with_other_kinds_targets", {{".1.out", "1"}, {".2.out", "2"}, {".3.out", "3"}, {"00-01.txt", "0"}}},
      // Names a lenient match reads as the run's, none of them a name that
      // a rename opens.
      {"with_look_alikes_of_the_names",
       {{kInfo, "29\n2000\n"},
        {"1-1.txt", "a"},
        {"01-1.txt", "b"},
        {"001-01.txt", "c"},
        {"01-001.txt", "d"},
        {"2-1.txt", "e"},
        {".01.in", "f"},
        {".003.in", "g"}},
       false,
       "001-01.txt"},
      // Windows opens 01-01.txt as 01-01.TXT, a file of the run there.
      {"with_the_files_in_another_letter_case",
       {{kInfo, "29\n2000\n"}, {"01-01.TXT", "a"}, {".3.IN", "b"}},
       true,
       "01-01.TXT"},
  };
  for (const auto& row : rows)
    for (const char* option : {"-q", "-nq", "-uq"}) {
      if (row.native_only && rt::under_wine()) continue;
      SCOPED_TRACE(std::string(row.name) + " " + option);
      rt::TempDir t;
      rt::write_files(t.work(), row.before);
      const rt::Outcome r = rt::run(t, rt::kWorkedAnswers, {option});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      const bool forward = option != std::string("-uq");
      EXPECT_EQ(r.err, rt::text_file(rt::cp949(none_here(
                           "'work'", forward && row.look_alike ? look_alike(row.look_alike) : ""))));
      EXPECT_EQ(rt::read_folder(t.work()), row.before);
    }
}

// The folder is named by the last part of its path, escaped as an argument
// is; as "." when the path cannot be read.
TEST(ProgramWrongFolder, NamesTheFolder) {
  rt::TempDir t;
  // Wine cannot start in a folder whose name is not ASCII under LC_ALL=C.
  const bool ascii = rt::under_wine();
  const rt::fs::path inner = t.work() / (ascii ? "it's" : "\xED\x8F\xB4\xEB\x8D\x94 it's");
  rt::fs::create_directory(inner);
  std::vector<std::string> words = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", inner.string()};
  words.insert(words.end(), rt::command.begin(), rt::command.end());
  words.push_back("-q");
  rt::Outcome r = rt::finish(t, rt::start(t, rt::kWorkedAnswers, words));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, rt::text_file(
                       rt::cp949(none_here(ascii ? "'it\\'s'" : "'\\xed\\x8f\\xb4\\xeb\\x8d\\x94 it\\'s'"))));
  if (rt::under_wine()) return;  // Wine keeps a folder that is gone as the current one
  rt::fs::remove(inner);
  const std::string gone = t.work().string();
  r = rt::run_arranged(t, rt::kWorkedAnswers, [gone] {
    if (rmdir(gone.c_str()) != 0) _exit(125);
  });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, rt::text_file(rt::cp949(none_here("'.'"))));
}

// Stdout a pipe whose reader is gone before the program starts.
void stdout_to_a_closed_pipe() {
  int p[2];
  if (pipe(p) != 0) _exit(125);
  close(p[0]);
  dup2(p[1], 1);
  close(p[1]);
}

// The inputs .1.in .. .`n`.in, each holding its own name.
Files inputs(int n) {
  Files f;
  for (int i = 1; i <= n; ++i) f["." + std::to_string(i) + ".in"] = std::to_string(i);
  return f;
}

// The sources 01-01.txt .. 01-`n`.txt of one task.
Files one_task(int n) {
  Files f;
  for (int i = 1; i <= n; ++i) {
    const std::string name = (i < 10 ? "01-0" : "01-") + std::to_string(i) + ".txt";
    f[name] = name;
  }
  return f;
}

// A forward run that replaces an .info with another first line says so,
// the dry run in the conditional: another count, or the same number in
// another form; the line as the program writes it, or no .info, says
// nothing. One trailing CR is a line end, as the Windows build writes it.
TEST(ProgramSummaryNote, AChangedCountIsSaid) {
  const struct {
    const char* name;
    const char* old;  // nullptr: no .info
    int stated;
    const char* shown;       // what the note gives as the old count; nullptr: no note
    bool form_only = false;  // the same number, written otherwise
  } rows[] = {
      {"29_to_30", "29\n2000\n", 30, "29"},
      {"29_to_29", "29\n2000\n", 29, nullptr},
      {"no_old_info", nullptr, 29, nullptr},
      {"crlf_line_ends", "29\r\n2000\r\n", 29, nullptr},
      {"the_same_number_with_a_zero_before", "029\n2000\n", 29, "029", true},
      {"the_same_number_with_a_plus", "+3\n2000\n", 3, "+3", true},
      {"the_same_number_in_four_digits", "0003\n2000\n", 3, "0003", true},
      {"the_same_number_with_a_plus_and_zeros_in_crlf", "+0003\r\n2000\r\n", 3, "+0003", true},
      {"minus_zero_for_0", "-0\n2000\n", 0, "-0", true},
      {"negative_to_positive", "-5\n2000\n", 5, "-5"},
      {"not_a_number", "abc\n2000\n", 3, "'abc'"},
      {"an_empty_file", "", 3, "''"},
      {"a_long_first_line_is_cut", "123456789012345678901234567890\n2000\n", 3, "'12345678901234567890'..."},
      {"twenty_bytes_are_shown_whole", "abcdefghijklmnopqrst\n2000\n", 3, "'abcdefghijklmnopqrst'"},
      {"not_a_number_to_0", "abc\n2000\n", 0, "'abc'"},
      {"the_largest_32_bit_number", "29\n2000\n", INT_MAX, "29"},
      // A first line that the 64 bytes read do not end is no number,
      // whatever its start.
      {"a_number_past_the_read",
       "0000000000000000000000000000000000000000000000000000000000000000000029\n2000\n", 29,
       "'00000000000000000000'..."},
      {"the_count_inside_a_number_past_the_read",
       "00000000000000000000000000000000000000000000000000000000000000290\n2000\n", 29,
       "'00000000000000000000'..."},
      {"a_line_end_as_the_last_byte_read",
       "000000000000000000000000000000000000000000000000000000000000029\n2000\n", 29,
       "000000000000000000000000000000000000000000000000000000000000029", true},
  };
  for (const auto& row : rows)
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (dry ? " -nq" : " -q"));
      rt::TempDir t;
      Files before = rt::kWorkedBefore;
      if (row.old) before[kInfo] = row.old;
      rt::write_files(t.work(), before);
      const rt::Outcome r = rt::run(t, "1 " + std::to_string(row.stated) + " 2 1 2 1", {dry ? "-nq" : "-q"});
      EXPECT_EQ(r.status, 0);
      const char* said = row.form_only
                             ? (dry ? "파일 수의 꼴만 바뀔 것입니다: " : "파일 수의 꼴만 바뀌었습니다: ")
                             : (dry ? "파일 수가 바뀔 것입니다: " : "파일 수가 바뀌었습니다: ");
      const std::string note = row.shown ? std::string("renumber: .info: ") + said + row.shown + " -> " +
                                               std::to_string(row.stated) + "\n"
                                         : "";
      // The tasks hold 3 files: another stated number is said first.
      const std::string differs = row.stated == 3 ? "" : stated(row.stated, 3, dry);
      EXPECT_EQ(r.err, rt::text_file(rt::cp949(differs + note)));
      EXPECT_EQ(rt::read_folder(t.work()),
                dry ? before : rt::on_disk(with(rt::kWorkedRenamed, {{kInfo, rt::summary(row.stated)}})));
    }
}

// The old .info is read where it is replaced, never through a symlink: a
// link is not replaced, so nothing is said of what it leads to.
TEST(ProgramSummaryNote, NeverReadThroughASymlink) {
  if (rt::under_wine()) RT_SKIP(windows) << "a Linux symlink";
  rt::TempDir t;
  rt::write_files(t.root(), {{"elsewhere", "5\n2000\n"}});
  rt::write_files(t.work(), rt::kWorkedBefore);
  rt::fs::create_symlink(t.root() / "elsewhere", t.work() / kInfo);
  const rt::Outcome r = rt::run(t, rt::kWorkedAnswers, {"-q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, rt::cp949("renumber: .info: 요약 파일을 쓸 수 없습니다: 일반 파일이 아닙니다\n"));
  EXPECT_EQ(rt::read_file(t.root() / "elsewhere"), "5\n2000\n");
}

// Renamed beside the other kind's series, the outputs or the inputs are
// checked against it as the folder now stands: each run of numbers that one
// kind has and the other lacks is said, in -c's words; the real run and the
// dry run alike.
TEST(ProgramPairsNote, UnpairedNumbersAreSaid) {
  const struct {
    const char* name;
    Files before;
    const char* answers;
    std::string err;
  } rows[] = {
      {"28_outputs_beside_29_inputs", with(inputs(29), one_task(28)), "2 28 1 1 28",
       "renumber: .29.in: 짝이 되는 파일이 없습니다 (.29.out)\n"},
      {"29_outputs_beside_29_inputs", with(inputs(29), one_task(29)), "2 29 1 1 29", ""},
      {"inputs_beside_fewer_outputs", with(one_task(4), {{".1.out", "1"}, {".2.out", "2"}}), "1 4 1 1 4",
       "renumber: .3.in ~ .4.in: 짝이 되는 파일이 없습니다 (.3.out ~ .4.out)\n"},
      // The file that is not renamed leaves its number unpaired, after the
      // line of its failure.
      {"a_source_missing", with(inputs(3), {{"01-01.txt", "a"}, {"01-03.txt", "c"}}), "2 3 1 1 3",
       "renumber: 01-02.txt -> .2.out: 파일이 없습니다\n"
       "renumber: .2.in: 짝이 되는 파일이 없습니다 (.2.out)\n"},
      {"outputs_past_the_inputs", with(inputs(2), one_task(3)), "2 3 1 1 3",
       "renumber: .3.out: 짝이 되는 파일이 없습니다 (.3.in)\n"},
  };
  for (const auto& row : rows)
    for (const char* option : {"-q", "-nq"}) {
      SCOPED_TRACE(std::string(row.name) + " " + option);
      rt::TempDir t;
      rt::write_files(t.work(), row.before);
      const rt::Outcome r = rt::run(t, row.answers, {option});
      EXPECT_EQ(r.status, row.err.find("->") == std::string::npos ? 0 : 1);
      EXPECT_EQ(r.err, rt::text_file(rt::cp949(row.err)));
    }
}

// -v lists on stdout each rename that was done, in the dry run's form, a
// failed one left out; forward and undo alike, with -q too. Its lines come
// before each line on stderr that follows them.
TEST(ProgramVerbose, ListsExactlyTheRenamesDone) {
  const Files before = with(rt::kWorkedBefore, {{".2.in", "keep me"}});
  const std::string failed = "renumber: 01-02.txt -> .2.in: 같은 이름의 파일이 이미 있습니다\n";
  {
    rt::TempDir t;
    rt::write_files(t.work(), before);
    const rt::Outcome r = rt::run(t, rt::kWorkedAnswers, {"-qv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, rt::text_file("01-01.txt -> .1.in\n02-01.txt -> .3.in\n"));
    EXPECT_EQ(r.err, rt::text_file(rt::cp949(failed)));
    const rt::Outcome back = rt::run(t, "1 3 2 1 1 1", {"--undo", "--verbose", "-q"});
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, rt::text_file(".1.in -> 01-01.txt\n.2.in -> 02-01.txt\n"));
  }
  {
    // One stream for both shows the order: the failure's line is written
    // once its run of files has ended, after the renames listed so far.
    rt::TempDir t;
    rt::write_files(t.work(), before);
    std::vector<std::string> words = {"sh", "-c", "\"$@\" -v 2>&1", "sh"};
    words.insert(words.end(), rt::command.begin(), rt::command.end());
    const rt::Outcome r = rt::finish(t, rt::start(t, rt::kWorkedAnswers, words));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dialogue(5, {1, 2}) +
                         rt::text_file("\n01-01.txt -> .1.in\n02-01.txt -> .3.in\n" + rt::cp949(failed)));
  }
  // The dry run lists already: -v adds nothing to it.
  rt::TempDir t;
  rt::write_files(t.work(), before);
  EXPECT_EQ(rt::run(t, rt::kWorkedAnswers, {"-nqv"}).out, rt::run(t, rt::kWorkedAnswers, {"-nq"}).out);
}

// Runs the command with `args` in t.work() with stdout a pipe whose reader is
// gone.
rt::Outcome run_into_a_closed_pipe(const rt::TempDir& t, const std::string& input,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> words = rt::command;
  words.insert(words.end(), args.begin(), args.end());
  return rt::finish(t, rt::start(t, input, words, stdout_to_a_closed_pipe));
}

// A real run's stdout is not its job: into a pipe with no reader, the
// renames -v lists go on, and the failed write is said, with exit 1.
TEST(ProgramVerbose, IntoAClosedPipeTheRenamesGoOn) {
  rt::TempDir t;
  rt::write_files(t.work(), rt::kWorkedBefore);
  const rt::Outcome r = run_into_a_closed_pipe(t, rt::kWorkedAnswers, {"-qv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind(rt::cp949("renumber: 표준 출력에 쓸 수 없습니다: "), 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(with(rt::kWorkedRenamed, {{kInfo, rt::summary(3)}})));
}

// Where the output is the whole job (--help, --version, -c, the dry run's
// plan and questions), a reader that stops early is no failure: nothing on
// stderr, and the status the output would have had.
TEST(ProgramClosedPipe, OutputThatIsTheJobEndsQuietly) {
  const struct {
    const char* name;
    Files before;
    std::vector<std::string> args;
    std::string input = "";
  } rows[] = {
      {"help", {}, {"--help"}},
      {"version", {}, {"--version"}},
      {"check_with_findings", rt::kWorkedBefore, {"-c"}},
      {"check_of_a_whole_folder", with(inputs(2), {{kInfo, rt::summary(2)}}), {"-c"}},
      {"dry_run", rt::kWorkedBefore, {"-n"}, rt::kWorkedAnswers},
      {"quiet_dry_run", rt::kWorkedBefore, {"-nq"}, rt::kWorkedAnswers},
      {"dry_run_that_foresees_a_failure",
       with(rt::kWorkedBefore, {{".2.in", "x"}}),
       {"-nq"},
       rt::kWorkedAnswers},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), row.before);
    const rt::Outcome read = rt::run(t, row.input, row.args);
    const rt::Outcome r = run_into_a_closed_pipe(t, row.input, row.args);
    EXPECT_EQ(r.status, read.status);
    EXPECT_EQ(r.err, read.err);
    EXPECT_EQ(rt::read_folder(t.work()), row.before);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramRun, testing::ValuesIn(cases()), rt::case_name);

}  // namespace
