// Every text the program shows, in its three forms: Korean in CP949 and in
// UTF-8, and English.
// The CP949 form is what the program has always written and what redirected
// output still gets byte for byte; the UTF-8 form is for consoles that would
// show CP949 as garbage. The English form is for every user whose language
// is not Korean: ASCII. A text that values are written between is worded
// around them in the Korean's order; where English needs another order,
// other values, or a noun that agrees with its number, the text is a
// template of each language's own (fill_in, "{0} {0?file|files}"). The tests
// check that the two Korean forms are one text and that the English takes
// the same values.
//
// To add a text, name it in RENUMBER_TEXTS (texts.h) and write it below as
// RENUMBER_TEXT(name, "Korean, in UTF-8", "English"). The build makes its
// CP949 form, cp949::name, from this file with iconv
// (cmake/cp949-texts.cmake), so everything here must be CP949 text.
#include "texts.h"

#include <vector>

#include "texts_cp949.h"

// The arguments follow the order of Text's constructor, CP949 first. Its three parameters share
// one type, so a swapped pair would still compile. The extern declarations in texts.h give these
// constants external linkage; a text defined here but absent from RENUMBER_TEXTS would, as a const
// at namespace scope, stay private to this file and be missing from text::all.
#define RENUMBER_TEXT(name, korean_utf8, in_english) const Text name = {cp949::name, korean_utf8, in_english}

namespace renumber {
namespace text {

// clang-format off
RENUMBER_TEXT(prompt_mode, "입력 1, 출력 2 ? ",
    "Kind of files (1 = input, 2 = output): ");
// Any change to the Korean, even of one letter, also changes the CP949 bytes that redirected
// output gets, because that form is generated from this string.
RENUMBER_TEXT(prompt_files, "파일의 개수를 입력하세세요 : ",
    "Number of files: ");
RENUMBER_TEXT(prompt_tasks, "task의 개수를 입력하세오. : ",
    "Number of tasks: ");
RENUMBER_TEXT(prompt_start, "시작 task 번호를 입력하세요. : ",
    "First task number: ");
// The English ends its line here and the Korean does not, so what is written next starts on a new
// line in English but continues this line in Korean.
RENUMBER_TEXT(prompt_counts, "각 task의 개수를 입력하세요. : ",
    "Number of files in each task:\n");
// The task's number goes between this text and task_after. For task 2 the pair reads "Files in
// task 2: " in English and "task 2의 개수 :" in Korean.
RENUMBER_TEXT(task_before, "task ",
    "Files in task ");
RENUMBER_TEXT(task_after, "의 개수 :",
    ": ");
// The reason texts are bare clauses without a final full stop, so that they can follow a text
// ending in a colon, such as output_failed, and can themselves be continued by one starting with a
// semicolon, such as temp_gone_before.
RENUMBER_TEXT(reason_missing, "파일이 없습니다",
    "no such file");
RENUMBER_TEXT(reason_exists, "같은 이름의 파일이 이미 있습니다",
    "a file of that name already exists");
RENUMBER_TEXT(reason_denied, "권한이 없습니다",
    "permission denied");
RENUMBER_TEXT(reason_read_only, "읽기 전용 파일 시스템입니다",
    "read-only file system");
RENUMBER_TEXT(reason_no_space, "디스크 공간이 부족합니다",
    "not enough disk space");
RENUMBER_TEXT(reason_not_regular, "일반 파일이 아닙니다",
    "not a regular file");
RENUMBER_TEXT(reason_folder, "폴더입니다",
    "is a folder");
RENUMBER_TEXT(reason_name_too_long, "이름이 너무 깁니다",
    "name too long");
RENUMBER_TEXT(reason_io, "입출력 오류입니다",
    "input/output error");
RENUMBER_TEXT(reason_busy, "사용 중입니다",
    "busy");
RENUMBER_TEXT(reason_cross_device, "다른 장치로는 옮길 수 없습니다",
    "cannot move to another device");
RENUMBER_TEXT(reason_too_many_links, "링크가 너무 많습니다",
    "too many links");
RENUMBER_TEXT(reason_in_use, "다른 프로그램이 파일을 사용하고 있습니다",
    "another program is using the file");
RENUMBER_TEXT(reason_path_missing, "경로가 없습니다",
    "no such path");
RENUMBER_TEXT(reason_not_ready, "장치가 준비되지 않았습니다",
    "the device is not ready");
RENUMBER_TEXT(reason_not_tried, "폴더 목록을 읽을 수 없어 시도하지 않았습니다",
    "not tried: the folder could not be listed");
RENUMBER_TEXT(reason_not_folder, "폴더가 아닙니다",
    "not a folder");
RENUMBER_TEXT(reason_closed, "닫혀 있습니다",
    "closed");
RENUMBER_TEXT(reason_source_went, "이 실행이 파일을 두 이름으로 쥐고 있는 동안 옛 이름이 사라졌습니다. 다른 이름으로도 있을 수 있습니다 (renumber -c)",
    "the old name disappeared while this run had the file under both names; the file may exist under another name as well (see renumber -c)");
RENUMBER_TEXT(reason_cut_in_two, "반쯤 바뀐 이름입니다. 이 폴더를 잠글 수 없어 마치지 않았습니다",
    "rename left halfway; not finished, because this folder cannot be locked");
RENUMBER_TEXT(reason_unseen_name, "다른 이름으로도 있는 파일인데 폴더 목록을 읽을 수 없어 그 이름을 모르므로 바꾸지 않았습니다",
    "not renamed: the file also has another name, which cannot be seen because the folder cannot be listed");
RENUMBER_TEXT(reason_needs_lock, "이 폴더를 잠글 수 없고, 이 파일 시스템에는 있는 이름을 거절하는 이름 바꾸기가 없어 바꾸지 않았습니다",
    "not renamed: this folder cannot be locked, and its file system has no rename that refuses to replace an existing name");
// The English names {0} twice: once to print the number and once to choose the noun. "1" gives "up
// to 1 second" and "5" gives "up to 5 seconds". The Korean counter is the same after every number,
// so it needs no forms.
RENUMBER_TEXT(lock_waiting, "이 폴더를 쥐고 있는 다른 프로그램을 기다립니다 (최대 {0}초)",
    "waiting up to {0} {0?second|seconds} for another program to let go of this folder");
RENUMBER_TEXT(lock_taken, "다른 프로그램이 이 폴더를 {0}초 동안 놓지 않아 아무것도 바꾸지 않았습니다",
    "another program held this folder for {0} {0?second|seconds}; nothing was changed");
RENUMBER_TEXT(both_names, "파일이 두 이름으로 모두 남았습니다",
    "the file now has both names");
// The leading semicolon makes this a continuation of a message already written. The temporary
// file's name goes between it and temp_gone_after.
RENUMBER_TEXT(temp_gone_before, "; 임시 파일 ",
    "; this happened in the temporary file ");
RENUMBER_TEXT(temp_gone_after, "에서 일어났고, 그 파일은 다시 지웠습니다",
    ", which has been removed");
RENUMBER_TEXT(input_failed, "표준 입력을 읽을 수 없습니다: ",
    "cannot read standard input: ");
RENUMBER_TEXT(output_failed, "표준 출력에 쓸 수 없습니다: ",
    "cannot write to standard output: ");
// The bracket opened here is not closed by the text, so the code and a ")" have to be written
// after it.
RENUMBER_TEXT(os_code, " (오류 코드 ",
    " (error code ");
RENUMBER_TEXT(one_file_before, "이미 ",
    "the file already exists as ");
RENUMBER_TEXT(one_file_after, " 이름으로도 있는 파일입니다",
    " too");
// The name that was found goes between the two halves. The English reads "not renamed: only X is
// here, in another letter case", so both halves are needed for a whole sentence.
RENUMBER_TEXT(other_case_before, "이름을 바꾸지 않았습니다: 대소문자만 다른 ",
    "not renamed: only ");
RENUMBER_TEXT(other_case_after, " 파일만 있습니다",
    " is here, in another letter case");
RENUMBER_TEXT(range_before, "task 번호 ",
    "task numbers ");
// The limits 0 and 99 are spelled out in both languages here and again in again_range. A change of
// the permitted range has to reach both texts as well as the check itself.
RENUMBER_TEXT(range_after, ": 허용 범위 0..99를 벗어나므로 아무것도 바꾸지 않았습니다",
    " fall outside 0 to 99; nothing was changed");
RENUMBER_TEXT(total_before, "파일 수의 합 ",
    "the counts add up to ");
// 2147483647 is 2^31 - 1, the largest signed 32-bit integer. It is written out here and in
// again_total, so the two have to change together.
RENUMBER_TEXT(total_after, ": 번호는 2147483647까지만 붙일 수 있으므로 아무것도 바꾸지 않았습니다",
    ", but files can be numbered only up to 2147483647; nothing was changed");
RENUMBER_TEXT(summary_failed, "요약 파일을 쓸 수 없습니다: ",
    "cannot write the summary file: ");
// The languages draw on different values: the Korean uses {0} and {1}, the English {0}, {2} and
// {3}. Four values must therefore be passed whatever the language, since fill_in puts nothing in
// place of one that is not there. With {2} = "2" and {3} = "1" the English ends in "task 2 was
// given 1 file".
RENUMBER_TEXT(left_out, "{0}, {1}개: 답에 들지 않아 그대로 두었습니다",
    "{0} not renamed: task {2} was given {3} {3?file|files}");
// The Korean is the same as left_out's, so only English readers see the difference between a file
// beyond its task's count and a file whose task is not among the answers. This one needs three
// values, up to {2}.
RENUMBER_TEXT(left_out_task, "{0}, {1}개: 답에 들지 않아 그대로 두었습니다",
    "{0} not renamed: task {2} is not among the answers' tasks");
RENUMBER_TEXT(nothing_to_rename, "바꿀 파일(01-01.txt 꼴)이 없으므로 아무것도 바꾸지 않았습니다",
    "no file named like 01-01.txt to rename; nothing was changed");
RENUMBER_TEXT(auto_unlisted, "폴더 목록을 읽을 수 없어 개수를 셀 수 없으므로 아무것도 바꾸지 않았습니다",
    "cannot list the folder to count its files; nothing was changed");
RENUMBER_TEXT(question_kind, "파일 종류",
    "kind of files");
RENUMBER_TEXT(question_files, "파일의 개수",
    "number of files");
RENUMBER_TEXT(question_tasks, "task의 개수",
    "number of tasks");
RENUMBER_TEXT(question_start, "시작 task 번호",
    "first task number");
// This is a template, unlike the other question names. It has to be filled in before it is used as
// a value for another template, because fill_in does not look for braces inside values: a "{0}"
// left in one would be shown as it stands.
RENUMBER_TEXT(question_count, "task {0}의 개수",
    "files in task {0}");
RENUMBER_TEXT(answer_ended, "답 앞에서 입력이 끝났으므로 아무것도 바꾸지 않았습니다",
    "the input ended before this was answered; nothing was changed");
// The Korean here is the same as answer_too_large's, while the English tells text that is no
// number from a number that is too big. The caller still has to choose the right one of the two
// for the English to be true.
RENUMBER_TEXT(answer_unreadable, "{0}: {1}: 32비트 정수로 읽을 수 없는 답이므로 아무것도 바꾸지 않았습니다",
    "{0}: {1} is not a whole number; nothing was changed");
// The English leaves out {0} but still calls the text it quotes {1}. Positions belong to the list
// of values and not to the language, so they must not be renumbered to close the gap.
RENUMBER_TEXT(answer_after_last, "{0}: {1}: 마지막 답과 같은 줄에 더 적혀 있으므로 아무것도 바꾸지 않았습니다",
    "unexpected text after the last answer: {1}; nothing was changed");
RENUMBER_TEXT(answer_too_large, "{0}: {1}: 32비트 정수로 읽을 수 없는 답이므로 아무것도 바꾸지 않았습니다",
    "{0}: {1} does not fit in a 32-bit integer; nothing was changed");
// The texts that begin with "again_" match those that end in "nothing was changed" but say that
// the question is asked once more. Their values stand in the same positions, so a caller can
// switch between the two without rearranging them.
RENUMBER_TEXT(again_too_large, "{0}: {1}: 32비트 정수로 읽을 수 없는 답이므로 다시 묻습니다",
    "{0}: {1} does not fit in a 32-bit integer; try again");
RENUMBER_TEXT(range_to, " ~ ",
    " to ");
// This begins with a colon, so it belongs directly after the folder's name, with no separator
// added.
RENUMBER_TEXT(folder_held, ": 다른 프로그램이 이 폴더를 열어 두고 새 이름을 막고 있어 아무것도 바꾸지 않았습니다",
    ": another program has this folder open and keeps new names out of it; nothing was changed");
RENUMBER_TEXT(again_unreadable, "{0}: {1}: 32비트 정수로 읽을 수 없는 답이므로 다시 묻습니다",
    "{0}: {1} is not a whole number; try again");
RENUMBER_TEXT(again_after_last, "{0}: {1}: 마지막 답과 같은 줄에 더 적혀 있으므로 다시 묻습니다",
    "unexpected text after the last answer: {1}; try again");
RENUMBER_TEXT(answer_negative, "{0}: {1}: 개수는 음수일 수 없으므로 아무것도 바꾸지 않았습니다",
    "{0}: a count cannot be negative ({1}); nothing was changed");
RENUMBER_TEXT(again_negative, "{0}: {1}: 개수는 음수일 수 없으므로 다시 묻습니다",
    "{0}: a count cannot be negative ({1}); try again");
RENUMBER_TEXT(again_range, ": 허용 범위 0..99를 벗어나므로 task의 개수부터 다시 묻습니다",
    " fall outside 0 to 99; asking again from the number of tasks");
RENUMBER_TEXT(again_total, ": 번호는 2147483647까지만 붙일 수 있으므로 task의 개수부터 다시 묻습니다",
    ", but files can be numbered only up to 2147483647; asking again from the number of tasks");
// {3} is never printed in English; it only picks the form, and both forms hold {2} themselves.
// With {3} = "1" and {2} = "01-01.txt" it starts "the file 01-01.txt is not in this folder"; with
// {3} = "3" it starts "none of the files", followed by {2} and "is in this folder". The Korean
// uses only {0} and {1}.
RENUMBER_TEXT(none_here, "{0}: {1} 폴더에는 답에 든 파일이 하나도 없으므로 아무것도 바꾸지 않았습니다",
    "{3?the file {2} is not|none of the files {2} is} in this folder ({1}); nothing was changed");
// {1} is the stated number and {2} the sum of the counts. With ".info", "1" and "3" the English
// reads ".info will say 1 file; the tasks add up to 3". Only {1} has a noun that must agree with
// it.
RENUMBER_TEXT(stated_will, "{0}에 적는 파일 수는 {1}개이지만, task마다의 개수를 더하면 {2}개입니다",
    "{0} will say {1} {1?file|files}; the tasks add up to {2}");
RENUMBER_TEXT(stated_would, "{0}에 적을 파일 수는 {1}개이지만, task마다의 개수를 더하면 {2}개입니다",
    "{0} would say {1} {1?file|files}; the tasks add up to {2}");
RENUMBER_TEXT(interrupted_after, "이름을 {0}개 바꾼 뒤 중단했습니다. 같은 답으로 다시 실행하면 끝납니다",
    "interrupted after renaming {0} {0?file|files}; run again with the same answers to finish");
// This ends in a colon because a command has to follow. Repeating -a would not finish the work: it
// would count only the files left and number them from the start again, as auto_series_begun says.
RENUMBER_TEXT(interrupted_auto, "이름을 {0}개 바꾼 뒤 중단했습니다. 이 답으로 다시 실행하면 끝납니다: ",
    "interrupted after renaming {0} {0?file|files}; to finish, run: ");
RENUMBER_TEXT(interrupted_waiting, "이 폴더를 쥐고 있는 다른 프로그램을 기다리다가 중단했습니다. 아무것도 바꾸지 않았습니다",
    "interrupted while waiting for another program to let go of this folder; nothing was changed");
// The leading space is the separator after the folder's name, which has to be written first.
// undone_already is built the same way.
RENUMBER_TEXT(wrong_folder, " 폴더에는 01-01.txt 꼴의 파일도, .1.in이나 .1.out 꼴의 파일도 없으므로 아무것도 바꾸지 않았습니다",
    " holds no file named like 01-01.txt, .1.in or .1.out; nothing was changed");
RENUMBER_TEXT(undone_already, " 폴더에는 .1.in이나 .1.out 꼴의 파일이 없어 이미 되돌린 폴더로 보이므로 아무것도 바꾸지 않았습니다",
    " holds no file named like .1.in or .1.out, so it seems undone already; nothing was changed");
// One value makes two choices in the English: "1" gives "is missing" and "its place", "4" gives
// "are missing" and "their place". The two must keep using the same index to agree with each
// other.
RENUMBER_TEXT(stand_ins, "{0}: 비슷한 이름만 있고 답에 든 파일은 없는 것이 {1}개이므로 아무것도 바꾸지 않았습니다",
    "{0}: {1} of the answers' files {1?is|are} missing, with only a look-alike in {1?its|their} place; nothing was changed");
RENUMBER_TEXT(look_alike_before, "; 여기 ",
    "; ");
RENUMBER_TEXT(look_alike_after, " 파일이 있지만, 이름은 프로그램이 쓰는 꼴이라야 합니다: 번호마다 두 자리 이상, 그 밖에 앞에 붙은 0 없이, 소문자로 (01-01.txt, 01-100.txt)",
    " is here, but names must be written as the program writes them: each number with at least two digits and no other leading 0, in lower case (01-01.txt, 01-100.txt)");
RENUMBER_TEXT(info_changed, "파일 수가 바뀌었습니다: ",
    "the number of files changed: ");
RENUMBER_TEXT(info_would_change, "파일 수가 바뀔 것입니다: ",
    "the number of files would change: ");
RENUMBER_TEXT(info_form_changed, "파일 수의 꼴만 바뀌었습니다: ",
    "the number of files changed in form only: ");
RENUMBER_TEXT(info_form_would, "파일 수의 꼴만 바뀔 것입니다: ",
    "the number of files would change in form only: ");
RENUMBER_TEXT(auto_renamed_already, "바꿀 파일(01-01.txt 꼴)이 없고 이미 이름을 바꾼 폴더로 보이므로 아무것도 바꾸지 않았습니다",
    "no file named like 01-01.txt to rename, and the folder seems renamed already; nothing was changed");
RENUMBER_TEXT(auto_series_begun, "이미 있는데 -a는 남은 파일만 세어 번호를 처음부터 다시 붙이므로 아무것도 바꾸지 않았습니다",
    "these are here already, and -a would count only the files left and number them from the start again; nothing was changed");
RENUMBER_TEXT(auto_counts_begun, "-a 대신 끊긴 실행이 받은 개수를 답으로 주십시오. -a가 센 남은 파일: ",
    "instead of -a, answer with the counts that the interrupted run was given; -a counted the files left as: ");
// Take counts of 3 and 2 with 01-03.txt gone: -a finds 2 and 2, so 02-01.txt would get number 3
// instead of 4. Comparing the total, here 4, with the highest number of the other series, 5, shows
// the loss. The English verb after {1} is plural, so that value has to read as a plural.
RENUMBER_TEXT(auto_total, "-a가 센 파일은 {0}개인데 {1} 파일은 {2}번까지입니다. task의 마지막 파일이 빠지면 뒤의 번호가 모두 밀리므로 아무것도 바꾸지 않았습니다",
    "-a counts {0} {0?file|files}, but {1} run up to number {2}; where a task's last file is missing, every later number would shift; nothing was changed");
RENUMBER_TEXT(auto_counts_other, "-a 대신 다른 종류의 파일을 바꾼 실행이 받은 개수를 답으로 주십시오. 바꾼 파일에는 번호만 남습니다. -a가 센 개수: ",
    "instead of -a, answer with the counts that the run on the other kind of files was given, since renamed files keep only their numbers; -a counted: ");
RENUMBER_TEXT(auto_task_count, "task {0}: {1}개",
    "task {0}: {1} {1?file|files}");
RENUMBER_TEXT(renamed_already, "이미 이름을 바꾼 폴더로 보입니다: 같은 답으로 -u를 주면 되돌립니다",
    "this folder seems to be renamed already; to undo that, run with -u and the same answers");
RENUMBER_TEXT(not_together, "함께 쓸 수 없는 옵션입니다: ",
    "options that cannot be used together: ");
RENUMBER_TEXT(see_help, "renumber --help 를 보십시오",
    "Try 'renumber --help' for more information.");
RENUMBER_TEXT(unknown_option, "알 수 없는 옵션입니다: ",
    "unknown option: ");
RENUMBER_TEXT(extra_operand, "폴더는 하나만 받습니다: ",
    "extra operand: ");
RENUMBER_TEXT(cannot_enter, "폴더로 들어갈 수 없습니다: ",
    "cannot enter the folder: ");
RENUMBER_TEXT(answers_on_stdin, "답은 표준 입력으로 줍니다 (echo 1 12 3 ... | renumber)",
    "answers are read from standard input (echo 1 12 3 ... | renumber)");
RENUMBER_TEXT(dry_run_cannot_see, "이 폴더의 파일 시스템은 서버가 정하므로, 실제 실행은 이 미리 보기가 볼 수 없는 거부를 만날 수 있습니다",
    "this folder's file system is run by another program or a server (FUSE, NFS, SMB); the real run may meet refusals that this preview cannot see");

// The third form after the last bar is empty, so a 0 drops its clause from the English. The values
// "3", "", "0", "1" give "renamed 3 files; 1 file skipped", while the Korean states every number,
// zeros included. {1} follows the noun without a space, so unless it is empty it has to bring its
// own separator.
RENUMBER_TEXT(closing_renamed, "이름을 바꾼 파일 {0}개{1}, 바꾸지 못한 파일 {2}개, 답에 들지 않아 그대로 둔 파일 {3}개",
    "renamed {0} {0?file|files}{1}{2?; 1 file failed|; {2} files failed|}{3?; 1 file skipped|; {3} files skipped|}");
// This takes the same four values in the same positions as closing_renamed, so one list of values
// can serve either text.
RENUMBER_TEXT(closing_would_rename, "이름을 바꿀 파일 {0}개{1}, 바꾸지 못할 파일 {2}개, 답에 들지 않아 그대로 둘 파일 {3}개",
    "would rename {0} {0?file|files}{1}{2?; 1 file would fail|; {2} files would fail|}{3?; 1 file would be skipped|; {3} files would be skipped|}");
RENUMBER_TEXT(rerun_do, "실제로 하려면: ",
    "to do it: ");
RENUMBER_TEXT(rerun_undo, "되돌리려면: ",
    "to undo it: ");
// The doubled backslash shows as a single one. A lone \x before the letter H would not compile,
// because the escape needs a hexadecimal digit after it.
RENUMBER_TEXT(rerun_control_shown, " (폴더 이름의 제어 문자를 \\xHH로 적었으니, 그 폴더에서 이름 없이 실행하십시오)",
    " (the folder's name holds a control character, written here as \\xHH, so run it in that folder without the name)");
RENUMBER_TEXT(rerun_quotes_fail, " (이 폴더 이름은 셸의 따옴표 안에서도 그대로 남지 않으니, 그 폴더에서 이름 없이 실행하십시오)",
    " (this shell changes the folder's name even inside quotes, so run it in that folder without the name)");
RENUMBER_TEXT(press_enter, "Enter 키를 누르면 창이 닫힙니다.",
    "Press Enter to close the window.");

RENUMBER_TEXT(check_unlisted, "폴더 목록을 읽을 수 없어 확인하지 못했습니다",
    "cannot list the folder; nothing was checked");
RENUMBER_TEXT(check_gap, "번호가 빠졌습니다",
    "missing");
RENUMBER_TEXT(check_case_before, "; 대소문자만 다른 ",
    "; ");
RENUMBER_TEXT(check_case_after, " 파일이 있습니다",
    " is here, in another letter case");
RENUMBER_TEXT(check_unpaired, "짝이 되는 파일이 없습니다 ",
    "missing its partner ");
RENUMBER_TEXT(check_info_unreadable, "읽을 수 없습니다: ",
    "cannot read: ");
// The trailing space leads into one of the check_form texts, which bring both of their brackets:
// "not a valid summary file (has a + sign)".
RENUMBER_TEXT(check_info_form, "요약 파일의 꼴이 아닙니다 ",
    "not a valid summary file ");
RENUMBER_TEXT(check_form_bom, "(바이트 순서 표시로 시작합니다)",
    "(starts with a byte order mark)");
RENUMBER_TEXT(check_form_blank, "(공백이나 빈 줄이 있습니다)",
    "(has a blank or an empty line)");
RENUMBER_TEXT(check_form_plus, "(+ 기호가 있습니다)",
    "(has a + sign)");
RENUMBER_TEXT(check_form_third_line, "(셋째 줄이 있습니다)",
    "(has a third line)");
RENUMBER_TEXT(check_form_line_end, "(마지막 줄에 줄 끝이 없습니다)",
    "(the last line has no line end)");
RENUMBER_TEXT(check_form_one_line, "(둘째 줄이 없습니다)",
    "(has no second line)");
RENUMBER_TEXT(check_form_number, "(첫 줄이 32비트 정수가 아닙니다)",
    "(the first line is not a 32-bit integer)");
// Three values go between these four texts: the number on the first line, the kind and that kind's
// last number. With 3, ".in" and 4 the English reads "the first line is 3, but the last .in number
// is 4". The Korean also needs an ending after the last number, which is why there is a fourth
// text.
RENUMBER_TEXT(check_length_before, "첫 줄이 ",
    "the first line is ");
RENUMBER_TEXT(check_length_middle, "이지만 ",
    ", but the last ");
RENUMBER_TEXT(check_length_kind, "의 마지막 번호는 ",
    " number is ");
RENUMBER_TEXT(check_length_after, "입니다",
    "");
// The 2000 is also promised in the help, so the number has to stay the same in both texts and in
// the code that writes and checks the summary.
RENUMBER_TEXT(check_not_2000, "둘째 줄이 2000이 아닙니다",
    "the second line is not 2000");
RENUMBER_TEXT(check_sources_left, "{0}, {1}개: 아직 이름을 바꾸지 않았습니다",
    "{0}: {1} {1?file|files} not renamed yet");
RENUMBER_TEXT(check_temp, "강제로 끝난 실행이 남긴 임시 파일입니다. 지우려면: ",
    "temporary file left by a killed run; to remove it: ");
RENUMBER_TEXT(check_half_done, "강제로 끝난 실행이 반쯤 한 이름 바꾸기입니다. 같은 답으로 다시 실행하면 끝납니다",
    "rename left halfway by a killed run; run again with the same answers to finish it");
RENUMBER_TEXT(check_dangling, "가리키는 파일이 없는 링크입니다",
    "symbolic link to a file that does not exist");
// The noun has no forms, so the English suits only two names or more; "1" would read "1 names".
RENUMBER_TEXT(check_same_number, "같은 번호의 이름이 {0}개 있습니다",
    "{0} names for one number");
RENUMBER_TEXT(check_one_file, "한 파일입니다",
    "one and the same file");
RENUMBER_TEXT(check_no_series, "바꾼 이름(.1.in, .1.out 꼴)의 파일이 없습니다",
    "no renamed files (named like .1.in or .1.out)");

// The adjacent literals join into one string per language, so the only commas outside quotes are
// the ones that separate the macro's arguments; another at a line's end would break the call. In
// the first example, "1 3 2 1 2 1" means input files, 3 files, 2 tasks, first task 1, then counts
// of 2 and 1. The counts add up to the stated 3, and the files become .1.in to .3.in.
RENUMBER_TEXT(help,
    "사용법: renumber [옵션]... [폴더]\n"
    "지금 폴더의 파일 01-01.txt, 01-02.txt, 02-01.txt ...를 질문에 대한 답에 따라\n"
    "task 순서, 번호 순서로 .1.in, .2.in, .3.in ...(출력 파일이면 .1.out ...)으로\n"
    "바꾸고, 말한 파일 수와 2000을 .info에 씁니다. 새 이름으로 이미 있는 파일은\n"
    "덮어쓰지 않지만, .info는 (-n, -u가 아니고 중단되지 않으면) 바꾼 파일이 없어도\n"
    "새로 씁니다.\n"
    "답은 하나하나가 정수입니다. 읽을 수 없는 답이 있거나, 폴더에 답에 든 파일이\n"
    "하나도 없으면 아무것도 바꾸지 않습니다.\n"
    "폴더를 주면 그 폴더에서 시작한 것처럼 합니다. 옵션은 폴더 앞뒤 어디에나 둡니다.\n"
    "\n"
    "  -a, --auto     첫 질문만 묻고 나머지 답은 폴더의 파일에서 셉니다\n"
    "  -c, --check    아무것도 바꾸지 않고, 번호가 빠짐없는지, .in과 .out이 짝을\n"
    "                 이루는지, .info가 맞는지 보고 찾은 것을 한 줄에 하나씩 씁니다\n"
    "  -n, --dry-run  바뀔 이름을 한 줄에 하나씩 보여 주기만 하고 바꾸지는 않습니다\n"
    "  -q, --quiet    질문과 마지막 줄을 쓰지 않습니다 (답을 파이프나 파일로 줄 때)\n"
    "  -u, --undo     같은 답으로 바꾼 이름을 원래대로 되돌립니다 (.info는 그대로)\n"
    "  -v, --verbose  바꾼 이름을 -n과 같은 꼴로 한 줄에 하나씩 씁니다\n"
    "  -h, --help     이 도움말을 보여 줍니다\n"
    "      --version  버전을 보여 줍니다\n"
    "\n"
    "예: echo 1 3 2 1 2 1 | renumber\n"
    "    01-01.txt, 01-02.txt, 02-01.txt가 .1.in, .2.in, .3.in이 됩니다.\n"
    "    echo 1 3 2 1 2 1 | renumber -nq > plan.txt\n"
    "    바뀔 이름만 한 줄에 하나씩 plan.txt에 적습니다.\n"
    "예: echo 1 | renumber -a\n"
    "    개수를 폴더의 파일에서 세어 같은 일을 합니다.\n",
    "Usage: renumber [option]... [folder]\n"
    "Renames the files 01-01.txt, 01-02.txt, 02-01.txt ... in the current folder,\n"
    "as the answers to its questions say: task by task and index by index, to\n"
    ".1.in, .2.in, .3.in ... (.1.out ... for output files). Then it writes the\n"
    "number of files you stated and 2000 to .info. It never overwrites a file that\n"
    "already has a new name. It writes .info (except with -n or -u, or when it is\n"
    "interrupted) even when no file was renamed.\n"
    "Each answer is a whole number. If an answer cannot be read, or none of the\n"
    "answers' files is in the folder, nothing is changed.\n"
    "Given a folder, it works there as if started there. Options may come before\n"
    "or after the folder.\n"
    "\n"
    "  -a, --auto     asks only the first question, and counts the other answers\n"
    "                 from the files in the folder\n"
    "  -c, --check    changes nothing: checks that no number is missing, that the\n"
    "                 .in and .out files pair up and that .info is right, and\n"
    "                 writes one line per finding\n"
    "  -n, --dry-run  shows each rename it would do, one per line; changes nothing\n"
    "  -q, --quiet    writes neither the questions nor the closing line (for\n"
    "                 answers from a pipe or a file)\n"
    "  -u, --undo     gives the files back their old names, given the same answers\n"
    "                 (.info stays as it is)\n"
    "  -v, --verbose  writes each rename as it is done, one per line, as -n does\n"
    "  -h, --help     shows this help\n"
    "      --version  shows the version\n"
    "\n"
    "Example: echo 1 3 2 1 2 1 | renumber\n"
    "    01-01.txt, 01-02.txt and 02-01.txt become .1.in, .2.in and .3.in.\n"
    "    echo 1 3 2 1 2 1 | renumber -nq > plan.txt\n"
    "    writes the planned renames to plan.txt, one per line, and changes nothing.\n"
    "Example: echo 1 | renumber -a\n"
    "    does the same, with the counts taken from the files in the folder.\n");

// The help's end on Linux: a folder, the language and the exit statuses.
RENUMBER_TEXT(help_posix,
    "예: echo 1 | renumber -a ~/c2/data\n"
    "    ~/c2/data 폴더에서 같은 일을 합니다.\n"
    "예: renumber -c > report.txt\n"
    "    찾은 것만 report.txt에 적습니다. 없으면 빈 파일입니다.\n"
    "\n"
    "언어: LANGUAGE, 다음 LC_ALL, LC_MESSAGES, LANG을 gettext처럼 읽어 ko면 한국어,\n"
    "다른 언어면 영어. 로캘이 없거나 C, C.UTF-8, POSIX면 터미널에서는 영어,\n"
    "파이프와 파일로는 한국어. 어디서나 한국어로 보려면 LANG=ko_KR.UTF-8\n"
    "종료 상태: 0 모두 성공, 1 실패한 것이 있음,\n"
    "          2 아무것도 바꾸지 않고 거절함 (읽을 수 없는 답, 파일이 없는 폴더 등)\n"
    "          130, 143, 129 신호로 중단함 (.info는 쓰지 않음, 같은 답으로 끝남)\n"
    "-c의 종료 상태: 0 찾은 것이 없음, 1 찾은 것이 있음, 2 폴더 목록을 읽을 수 없음\n",
    "Example: echo 1 | renumber -a ~/c2/data\n"
    "    does the same in the folder ~/c2/data.\n"
    "Example: renumber -c > report.txt\n"
    "    writes the findings to report.txt; the file is empty if there are none.\n"
    "\n"
    "Language: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, read as gettext reads\n"
    "them: ko gives Korean, any other language English. Where none is set, or the\n"
    "locale is C, C.UTF-8 or POSIX, a terminal gets English, and pipes and files\n"
    "get Korean. For Korean everywhere, set LANG=ko_KR.UTF-8\n"
    "Exit status: 0 every rename went through, 1 something failed,\n"
    "             2 refused, nothing changed (an unreadable answer, no files here)\n"
    "             130, 143, 129 interrupted by a signal (no .info; run again with\n"
    "             the same answers to finish)\n"
    "Exit status of -c: 0 nothing found, 1 something found, 2 the folder cannot be\n"
    "                   listed\n");
// The same on Windows.
RENUMBER_TEXT(help_windows,
    "예: echo 1 | renumber -a C:\\c2\\data\n"
    "    C:\\c2\\data 폴더에서 같은 일을 합니다.\n"
    "예: renumber -c > report.txt\n"
    "    찾은 것만 report.txt에 적습니다. 없으면 빈 파일입니다.\n"
    "\n"
    "언어: LANGUAGE, 다음 LC_ALL, LC_MESSAGES, LANG을 gettext처럼 읽어 ko면 한국어,\n"
    "다른 언어면 영어. 아무것도 없으면 Windows의 표시 언어가 한국어일 때 한국어,\n"
    "아니면 영어. 어디서나 한국어로 보려면 LANG=ko_KR.UTF-8\n"
    "종료 상태: 0 모두 성공, 1 실패한 것이 있음,\n"
    "          2 아무것도 바꾸지 않고 거절함 (읽을 수 없는 답, 파일이 없는 폴더 등)\n"
    "          130 Ctrl-C, Ctrl-Break, 창 닫기로 중단함 (.info는 쓰지 않음,\n"
    "          같은 답으로 끝남)\n"
    "-c의 종료 상태: 0 찾은 것이 없음, 1 찾은 것이 있음, 2 폴더 목록을 읽을 수 없음\n",
    "Example: echo 1 | renumber -a C:\\c2\\data\n"
    "    does the same in the folder C:\\c2\\data.\n"
    "Example: renumber -c > report.txt\n"
    "    writes the findings to report.txt; the file is empty if there are none.\n"
    "\n"
    "Language: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, read as gettext reads\n"
    "them: ko gives Korean, any other language English. Where none is set, the\n"
    "display language of Windows decides: Korean if it is Korean, else English.\n"
    "For Korean everywhere, set LANG=ko_KR.UTF-8\n"
    "Exit status: 0 every rename went through, 1 something failed,\n"
    "             2 refused, nothing changed (an unreadable answer, no files here)\n"
    "             130 interrupted by Ctrl-C, Ctrl-Break or the window's close (no\n"
    "             .info; run again with the same answers to finish)\n"
    "Exit status of -c: 0 nothing found, 1 something found, 2 the folder cannot be\n"
    "                   listed\n");
// clang-format on

#undef RENUMBER_TEXT

namespace {

// The index of the '}' that closes the '{' at `open`, or npos.
std::size_t closing(std::string_view p, std::size_t open) {
  // Counting the depth lets a form hold values. In "{2?a|{2} b}" the depth goes 1, 2, 1, 0, so the
  // inner '}' is passed over and the last one is returned.
  int depth = 0;
  for (std::size_t i = open; i < p.size(); ++i) {
    if (p[i] == '{') ++depth;
    // The && keeps the depth from falling at any other character. The scan starts on a '{', so the
    // depth is at least 1 before the first '}' is met.
    if (p[i] == '}' && --depth == 0) return i;
  }
  // The braces never balance. fill_in then takes the '{' for plain text.
  return std::string_view::npos;
}

// The forms of "a|b|c", split at the bars that stand outside braces.
std::vector<std::string_view> forms_of(std::string_view s) {
  // The forms are views into the caller's pattern and copy nothing, so they can be used only as
  // long as that pattern's characters exist.
  std::vector<std::string_view> forms;
  // The text between a matched pair of braces is balanced, so the depth does not fall below 0
  // here, and 0 means outside every inner value.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '{') ++depth;
    if (s[i] == '}') --depth;
    if (s[i] == '|' && depth == 0) {
      forms.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last form has no bar after it and is added here, even when it is empty. "a|b|" therefore
  // gives three forms, the third empty, and a text without bars gives one.
  forms.push_back(s.substr(start));
  return forms;
}

}  // namespace

}  // namespace text

// Goes through the pattern once, copying plain text and replacing each closed pair of braces, and
// calls itself for a chosen form, which may hold values of its own. It can scan byte by byte in
// either Korean encoding: UTF-8 uses bytes of 0x80 and above for Korean, and the second byte of a
// CP949 character is a letter or at least 0x81, so neither can be mistaken for a brace, a bar or a
// question mark.
std::string fill_in(std::string_view pattern, const std::string* values, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const std::size_t end = pattern[i] == '{' ? text::closing(pattern, i) : std::string_view::npos;
    if (end == std::string_view::npos) {
      // A '{' that is never closed and a '}' that closes nothing also come here and are shown as
      // they stand.
      out += pattern[i++];
      continue;
    }
    // The index may have several digits. Without any it stays 0, so "{}" means the same as "{0}".
    std::size_t at = i + 1, index = 0;
    for (; at < end && pattern[at] >= '0' && pattern[at] <= '9'; ++at)
      index = index * 10 + (pattern[at] - '0');
    // An index past the end gives an empty value instead of a read outside the array, so a caller
    // that passes too few values gets a gap in the sentence.
    const std::string value = index < count ? values[index] : std::string();
    if (at == end) {
      // The value is added without being scanned, so a file name that contains braces or bars
      // comes out unchanged.
      out += value;
    } else if (pattern[at] == '?') {
      // The text between the '?' and the closing brace: for "{0?file|files}" that is "file|files",
      // split into "file" and "files".
      const auto forms = text::forms_of(pattern.substr(at + 1, end - at - 1));
      // The value is compared as text. "1" picks the first form, "0" the third if there is one,
      // and anything else the second: with "file|files" both "0" and "5" give "files". A missing
      // value is empty and also picks the second.
      const std::size_t pick = value == "1" ? 0 : value == "0" && forms.size() > 2 ? 2 : 1;
      // With a single form and a value other than "1" there is nothing to pick, and nothing is
      // added. This makes "{0?x}" a text that appears only for 1. The form gets the full list of
      // values, so its indexes mean the same as outside it.
      if (pick < forms.size()) out += fill_in(forms[pick], values, count);
    }
    // Goes on after the closing brace. Braces whose index is followed by something other than '?'
    // reach this line too, having added nothing.
    i = end + 1;
  }
  return out;
}

namespace text {

// The comma is part of the macro because RENUMBER_TEXTS puts nothing between its entries; an
// initializer list may end in one.
#define RENUMBER_TEXT_ADDRESS(name) &(name),
// The order is that of RENUMBER_TEXTS, which differs in places from the order of the definitions
// above. The entries point to the texts themselves. A name in the list without a definition here
// would fail to link, since its address is taken.
const Text* const all[] = {RENUMBER_TEXTS(RENUMBER_TEXT_ADDRESS)};
#undef RENUMBER_TEXT_ADDRESS
// The count has to be worked out here, where the array's size is known. texts.h declares it
// without a bound, so sizeof cannot be used on it elsewhere.
const std::size_t all_count = sizeof all / sizeof all[0];

}  // namespace text
}  // namespace renumber
