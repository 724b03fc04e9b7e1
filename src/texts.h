// Every text the program shows, in Korean (in both of the encodings it can
// write) and in English.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace renumber {

enum class Encoding { cp949, utf8 };
enum class Language { korean, english };

// How one stream writes the texts: in which language, and Korean in which
// encoding. English is ASCII, the same bytes in either.
struct TextForm {
  Language language;
  Encoding encoding;
};

struct Text {
  // All three forms or none: a text without its English does not compile.
  constexpr Text(const char* korean_cp949, const char* korean_utf8, const char* in_english)
      : cp949(korean_cp949), utf8(korean_utf8), english(in_english) {}

  const char* cp949;
  const char* utf8;
  const char* english;

  const char* in(TextForm f) const {
    if (f.language == Language::english) return english;
    return f.encoding == Encoding::cp949 ? cp949 : utf8;
  }
};

// Fills in a text that is a template: "{0}" stands for values[0], and so on;
// "{0?file|files}" for the form that agrees with values[0], the first after
// 1 and the second after any other value, and "{0?one|more|none}" gives a
// third form after 0. A form may hold values itself. Each language writes
// its own template, in its own order, with the forms it needs: only English
// nouns agree with their numbers.
std::string fill_in(std::string_view pattern, const std::string* values, std::size_t count);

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
  X(reason_source_went)    \
  X(reason_cut_in_two)     \
  X(reason_unseen_name)    \
  X(reason_needs_lock)     \
  X(lock_waiting)          \
  X(lock_taken)            \
  X(reason_not_folder)     \
  X(both_names)            \
  X(one_file_before)       \
  X(one_file_after)        \
  X(other_case_before)     \
  X(other_case_after)      \
  X(range_before)          \
  X(range_after)           \
  X(total_before)          \
  X(total_after)           \
  X(summary_failed)        \
  X(temp_gone_before)      \
  X(temp_gone_after)       \
  X(input_failed)          \
  X(output_failed)         \
  X(os_code)               \
  X(left_out)              \
  X(left_out_task)         \
  X(nothing_to_rename)     \
  X(auto_unlisted)         \
  X(not_together)          \
  X(see_help)              \
  X(unknown_option)        \
  X(extra_operand)         \
  X(cannot_enter)          \
  X(answers_on_stdin)      \
  X(question_kind)         \
  X(question_files)        \
  X(question_tasks)        \
  X(question_start)        \
  X(question_count)        \
  X(answer_ended)          \
  X(answer_unreadable)     \
  X(answer_after_last)     \
  X(answer_too_large)      \
  X(again_too_large)       \
  X(range_to)              \
  X(again_unreadable)      \
  X(again_after_last)      \
  X(answer_negative)       \
  X(again_negative)        \
  X(again_range)           \
  X(again_total)           \
  X(none_here)             \
  X(stated_will)           \
  X(stated_would)          \
  X(interrupted_after)     \
  X(interrupted_auto)      \
  X(interrupted_waiting)   \
  X(wrong_folder)          \
  X(undone_already)        \
  X(stand_ins)             \
  X(look_alike_before)     \
  X(look_alike_after)      \
  X(info_changed)          \
  X(info_would_change)     \
  X(info_form_changed)     \
  X(info_form_would)       \
  X(auto_renamed_already)  \
  X(auto_series_begun)     \
  X(auto_counts_begun)     \
  X(auto_total)            \
  X(auto_counts_other)     \
  X(auto_task_count)       \
  X(renamed_already)       \
  X(dry_run_cannot_see)    \
  X(closing_renamed)       \
  X(closing_would_rename)  \
  X(rerun_do)              \
  X(rerun_undo)            \
  X(rerun_quotes_fail)     \
  X(rerun_control_shown)   \
  X(press_enter)           \
  X(check_unlisted)        \
  X(check_gap)             \
  X(check_case_before)     \
  X(check_case_after)      \
  X(check_unpaired)        \
  X(check_info_unreadable) \
  X(check_info_form)       \
  X(check_form_bom)        \
  X(check_form_blank)      \
  X(check_form_plus)       \
  X(check_form_third_line) \
  X(check_form_line_end)   \
  X(check_form_one_line)   \
  X(check_form_number)     \
  X(check_length_before)   \
  X(check_length_middle)   \
  X(check_length_kind)     \
  X(check_length_after)    \
  X(check_not_2000)        \
  X(check_sources_left)    \
  X(check_temp)            \
  X(check_half_done)       \
  X(check_dangling)        \
  X(check_same_number)     \
  X(check_one_file)        \
  X(check_no_series)       \
  X(folder_held)           \
  X(help)                  \
  X(help_posix)            \
  X(help_windows)

namespace text {

#define RENUMBER_DECLARE_TEXT(name) extern const Text name;
RENUMBER_TEXTS(RENUMBER_DECLARE_TEXT)
#undef RENUMBER_DECLARE_TEXT

extern const Text* const all[];
extern const std::size_t all_count;

}  // namespace text
}  // namespace renumber
