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

// The one list of the texts: the declarations below and text::all are made
// from it, so neither can miss a text that texts.cc defines.
#define RENUMBER_TEXTS(X)  \
  X(prompt_mode)           \
  X(prompt_files)          \
  X(prompt_tasks)          \
  X(prompt_start)          \
  X(prompt_counts)         \
  X(task_before)           \
  X(task_after)            \
  X(reason_missing)        \
  X(reason_exists)         \
  X(reason_denied)         \
  X(reason_read_only)      \
  X(reason_no_space)       \
  X(reason_not_regular)    \
  X(reason_folder)         \
  X(reason_name_too_long)  \
  X(reason_io)             \
  X(reason_busy)           \
  X(reason_cross_device)   \
  X(reason_too_many_links) \
  X(reason_in_use)         \
  X(reason_path_missing)   \
  X(reason_not_ready)      \
  X(reason_not_tried)      \
  X(reason_closed)         \
  X(both_names)            \
  X(dry_run_cannot_see)    \
  X(range_before)          \
  X(range_after)           \
  X(total_before)          \
  X(total_after)           \
  X(summary_failed)        \
  X(input_failed)          \
  X(output_failed)         \
  X(os_code)               \
  X(left_out)              \
  X(nothing_to_rename)     \
  X(auto_unlisted)         \
  X(auto_with_undo)        \
  X(usage)                 \
  X(unknown_option)        \
  X(no_operands)           \
  X(closing_renamed)       \
  X(closing_would_rename)  \
  X(closing_not_renamed)   \
  X(closing_would_not)     \
  X(closing_end)           \
  X(help)

namespace text {

#define RENUMBER_DECLARE_TEXT(name) extern const Text name;
RENUMBER_TEXTS(RENUMBER_DECLARE_TEXT)
#undef RENUMBER_DECLARE_TEXT

extern const Text* const all[];
extern const std::size_t all_count;

}  // namespace text
}  // namespace renumber
