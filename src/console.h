// The standard streams as the run uses them: text collected and then written
// in one go, and standard input read through the OS seam so that a stream
// that cannot be read is told apart from its end.
#pragma once

#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#include "sys.h"
#include "texts.h"

namespace renumber {

class Out {
 public:
  // fd < 0 keeps nothing: for runs that show nothing.
  Out(int fd, Encoding enc);
  // Collects into `sink` instead of writing anywhere: for tests.
  Out(std::string* sink, Encoding enc) : fd_(-1), enc_(enc), sink_(sink) {}

  Out& operator<<(const Text& t) { return *this << std::string_view(t.in(enc_)); }
  Out& operator<<(std::string_view s) {
    if (fd_ >= 0 || sink_) buf_.append(s);
    return *this;
  }
  Out& operator<<(long long v);
  Out& operator<<(int v) { return *this << static_cast<long long>(v); }
  // A char would otherwise be taken for a number.
  Out& operator<<(char c) { return *this << std::string_view(&c, 1); }

  Encoding encoding() const { return enc_; }

  // Writes what was collected. Once a write has failed, nothing more goes to
  // the stream: the run carries on without it.
  void flush();

  bool failed() const { return !failure_.ok(); }
  const sys::Result& failure() const { return failure_; }

 private:
  int fd_;
  Encoding enc_;
  std::string buf_;
  std::string* sink_ = nullptr;
  sys::Result failure_;
};

// Standard input for std::istream. A read error makes the stream bad (the
// istream turns the exception into badbit); the end of input stays an end.
class InputBuffer : public std::streambuf {
 public:
  // A run that reads only its first answer reads byte by byte, so that the
  // rest of stdin, even a pipe, is left for whatever reads it next.
  enum class Reads { in_chunks, byte_by_byte };
  explicit InputBuffer(Reads reads = Reads::in_chunks) : chunk_(reads == Reads::in_chunks ? kChunk : 1) {}
  const sys::Result& failure() const { return failure_; }

 protected:
  int_type underflow() override;

 private:
  static constexpr std::size_t kChunk = 4096;
  char buf_[kChunk];
  std::size_t chunk_;
  sys::Result failure_;
};

// Why `in` went bad: its InputBuffer's failure, if it reads through one.
sys::Result input_failure(const std::istream& in);

}  // namespace renumber
