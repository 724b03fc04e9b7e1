// What the tests that run the program share: its questions, and the worked
// example of the README (three files in two tasks).
#pragma once

#include <string>

#include "harness.h"

namespace rt {

// The questions in the order they are asked, in UTF-8; then one per task.
inline const char* const kPrompts[] = {
    "입력 1, 출력 2 ? ",
    "파일의 개수를 입력하세세요 : ",
    "task의 개수를 입력하세오. : ",
    "시작 task 번호를 입력하세요. : ",
    "각 task의 개수를 입력하세요. : ",
};
inline std::string task_prompt(int task) { return "task " + std::to_string(task) + "의 개수 :"; }
// The same in English.
inline const char* const kEnglishPrompts[] = {
    "Kind of files (1 = input, 2 = output): ",
    "Number of files: ",
    "Number of tasks: ",
    "First task number: ",
    "Number of files in each task:\n",
};
inline std::string english_task_prompt(int task) { return "Files in task " + std::to_string(task) + ": "; }

// The worked example: each file holds its own name, so that it can be traced
// to where it ended up.
inline const char* const kWorkedAnswers = "1 3 2 1 2 1\n";
inline const Files kWorkedBefore = {
    {"01-01.txt", "01-01.txt"}, {"01-02.txt", "01-02.txt"}, {"02-01.txt", "02-01.txt"}};
// The folder afterwards, but for .info.
inline const Files kWorkedRenamed = {{".1.in", "01-01.txt"}, {".2.in", "01-02.txt"}, {".3.in", "02-01.txt"}};

// The reasons that several cases expect a run to give, in UTF-8.
inline const char* const kDenied = "권한이 없습니다";
inline const char* const kNoSpace = "디스크 공간이 부족합니다";
inline const char* const kBusy = "사용 중입니다";
inline const char* const kReadOnly = "읽기 전용 파일 시스템입니다";
inline const char* const kCrossDevice = "다른 장치로는 옮길 수 없습니다";
inline const char* const kNotRegular = "일반 파일이 아닙니다";
// What every dry run says first where a server decides each change.
inline const char* const kCannotSee =
    "renumber: 이 폴더의 파일 시스템은 서버가 정하므로, 실제 실행은 이 미리 보기가 볼 수 없는 거부를 만날 수 "
    "있습니다\n";

}  // namespace rt
