// The run's text in and out: the collected output, the reason each kind of
// failure is reported with, and standard input.
#include "text_io.h"

#include <charconv>
#include <cstddef>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

#include "sys_errors.h"

namespace renumber {

Out& Out::operator<<(long long v) {
  // Every digit and the sign.
  char b[std::numeric_limits<long long>::digits10 + 2];
  auto r = std::to_chars(b, b + sizeof b, v);
  return *this << std::string_view(b, static_cast<std::size_t>(r.ptr - b));
}

void Out::flush() {
  if (buf_.empty()) return;
  if (screen_) {
    screen_->end_line();
    screen_->flush();
  }
  if (!failed()) failure_ = to_.write(buf_);
  buf_.clear();
}

InputBuffer::int_type InputBuffer::underflow() {
  if (!failure_.ok()) throw std::runtime_error("standard input");
  long k = sys::read_input(buf_, chunk_, failure_);
  if (k < 0) {
    if (failure_.ok()) failure_ = {sys::Fail::other, 0};
    throw std::runtime_error("standard input");
  }
  if (k == 0) return traits_type::eof();
  // The terminal echoes what was typed: its line is open unless the text
  // read ends with a line end (text ended by Ctrl-D does not).
  if (echo_) buf_[k - 1] == '\n' ? echo_->line_ended() : echo_->line_opened();
  setg(buf_, buf_, buf_ + k);
  return traits_type::to_int_type(buf_[0]);
}

bool InputBuffer::holds_answer() const {
  for (const char* p = gptr(); p < egptr() && *p != '\n'; ++p)
    if (!is_blank(*p)) return true;
  return false;
}

sys::Result input_failure(const std::istream& in) {
  if (auto* b = dynamic_cast<const InputBuffer*>(in.rdbuf())) return b->failure();
  return {sys::Fail::other, 0};
}

namespace {

using sys::Fail;

// `other` is the last kind of failure.
constexpr std::size_t kFailKinds = static_cast<std::size_t>(Fail::other) + 1;

struct Reason {
  Fail fail;
  // None for `none`; for `linked_elsewhere` and `other_case`, which name the
  // other name; and for `other`, which the OS words.
  const Text* text;
};

// In the order of sys::Fail, each kind once.
constexpr Reason kReasons[] = {
    {Fail::none, nullptr},
    {Fail::missing, &text::reason_missing},
    {Fail::exists, &text::reason_exists},
    {Fail::denied, &text::reason_denied},
    {Fail::read_only, &text::reason_read_only},
    {Fail::no_space, &text::reason_no_space},
    {Fail::not_regular, &text::reason_not_regular},
    {Fail::folder, &text::reason_folder},
    {Fail::name_too_long, &text::reason_name_too_long},
    {Fail::io, &text::reason_io},
    {Fail::busy, &text::reason_busy},
    {Fail::cross_device, &text::reason_cross_device},
    {Fail::too_many_links, &text::reason_too_many_links},
    {Fail::in_use, &text::reason_in_use},
    {Fail::path_missing, &text::reason_path_missing},
    {Fail::not_ready, &text::reason_not_ready},
    {Fail::not_tried, &text::reason_not_tried},
    {Fail::closed, &text::reason_closed},
    {Fail::source_went, &text::reason_source_went},
    {Fail::cut_in_two, &text::reason_cut_in_two},
    {Fail::needs_lock, &text::reason_needs_lock},
    {Fail::not_folder, &text::reason_not_folder},
    {Fail::linked_elsewhere, nullptr},
    {Fail::unseen_name, &text::reason_unseen_name},
    {Fail::other_case, nullptr},
    {Fail::other, nullptr},
};

constexpr bool each_kind_in_its_place() {
  for (std::size_t i = 0; i < std::size(kReasons); ++i)
    if (kReasons[i].fail != static_cast<Fail>(i)) return false;
  return true;
}

static_assert(std::size(kReasons) == kFailKinds && each_kind_in_its_place(),
              "every kind of failure needs its row in kReasons, in the order of sys::Fail");

}  // namespace

std::string describe(const sys::Result& r, TextForm f) {
  const auto kind = static_cast<std::size_t>(r.fail);
  std::string said;
  if (r.fail == Fail::linked_elsewhere) {
    said = text::one_file_before.in(f) + r.other_name + text::one_file_after.in(f);
  } else if (r.fail == Fail::other_case) {
    said = text::other_case_before.in(f) + r.other_name + text::other_case_after.in(f);
  } else if (kind < kFailKinds && kReasons[kind].text) {
    said = kReasons[kind].text->in(f);
  } else {
    // The OS's message where it has one, and its code in any case.
    const std::string words = sys::os_message(r, f),
                      code = text::os_code.in(f) + std::to_string(r.code) + ")";
    said = words.empty() ? code.substr(1) : words + code;
  }
  if (r.both_names) said += std::string(", ") + text::both_names.in(f);
  return said;
}

}  // namespace renumber
