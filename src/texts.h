// Every text the program shows, in both of the forms it can write.
#pragma once

#include <cstddef>

namespace renumber {

enum class Encoding { cp949, utf8 };

struct Text {
  const char* cp949;
  const char* utf8;

  const char* in(Encoding e) const { return e == Encoding::cp949 ? cp949 : utf8; }
};

namespace text {

extern const Text prompt_mode;
extern const Text prompt_files;
extern const Text prompt_tasks;
extern const Text prompt_start;
extern const Text prompt_counts;
extern const Text task_before;
extern const Text task_after;

extern const Text reason_missing;
extern const Text reason_exists;
extern const Text reason_denied;

extern const Text range_before;
extern const Text range_after;
extern const Text total_before;
extern const Text total_after;
extern const Text summary_failed;

extern const Text* const all[];
extern const std::size_t all_count;

}  // namespace text
}  // namespace renumber
