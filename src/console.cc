/*
 * Gathers output until it is flushed and feeds standard input to an istream piece by piece. Both
 * classes keep their failure as state: after one, Out drops what it is given at each flush, and
 * InputBuffer throws again without reading. input_failure gets the reason back from the stream,
 * which itself shows only badbit.
 */
#include "console.h"

#include <charconv>
#include <stdexcept>

namespace renumber {

Out::Out(int fd, Encoding enc) : fd_(fd), enc_(enc) {
  // A stream closed from the start counts as failed at once, so flush never writes to that
  // descriptor.
  if (fd_ >= 0 && sys::was_closed(fd_)) failure_ = {sys::Fail::closed, 0};
}

Out& Out::operator<<(long long v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  return *this << std::string_view(b, static_cast<std::size_t>(r.ptr - b));
}

void Out::flush() {
  if (buf_.empty()) return;
  if (sink_)
    sink_->append(buf_);
  else if (!failed())
    failure_ = sys::write_stream(fd_, buf_);
  buf_.clear();
}

InputBuffer::int_type InputBuffer::underflow() {
  if (!failure_.ok()) throw std::runtime_error("standard input");
  long k = sys::read_input(buf_, chunk_, failure_);
  if (k < 0) {
    // Makes sure that a failed read leaves a failure behind, even when none was filled in.
    if (failure_.ok()) failure_ = {sys::Fail::other, 0};
    throw std::runtime_error("standard input");
  }
  if (k == 0) return traits_type::eof();
  setg(buf_, buf_, buf_ + k);
  return traits_type::to_int_type(buf_[0]);
}

sys::Result input_failure(const std::istream& in) {
  if (auto* b = dynamic_cast<const InputBuffer*>(in.rdbuf())) return b->failure();
  return {sys::Fail::other, 0};
}

}  // namespace renumber
