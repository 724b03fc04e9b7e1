// The run's text in and out: the collected output and standard input.
#include "text_io.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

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

sys::Result input_failure(const std::istream& in) {
  if (auto* b = dynamic_cast<const InputBuffer*>(in.rdbuf())) return b->failure();
  return {sys::Fail::other, 0};
}

}  // namespace renumber
