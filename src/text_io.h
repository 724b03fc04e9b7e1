// The run's text in and out: text collected and then written in one go to a
// writer (a standard stream, or nothing), the error lines with the reason
// for each kind of failure, and standard input read through the OS seam so
// that a stream that cannot be read is told apart from its end.
#pragma once

#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>

#include "sys_result.h"
#include "sys_streams.h"
#include "texts.h"

namespace renumber {

// Where an Out's text goes when it is flushed.
class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of `bytes`; what went wrong if they could not all be written.
  virtual sys::Result write(std::string_view bytes) = 0;
};

// Standard output or standard error (fd 1 or 2).
class StreamWriter : public Writer {
 public:
  explicit StreamWriter(int fd) : fd_(fd) {}
  sys::Result write(std::string_view bytes) override { return sys::write_stream(fd_, bytes); }

 private:
  int fd_;
};

// Drops what it gets: the questions of a run that shows none.
class Discard : public Writer {
 public:
  sys::Result write(std::string_view) override { return {}; }
};

// One stream's text in its language and encoding, collected until flush()
// hands it to the writer; it knows whether its last line is open.
class Out {
 public:
  Out(Writer& to, TextForm form) : to_(to), form_(form) {}

  Out& operator<<(const Text& t) { return *this << std::string_view(t.in(form_)); }
  Out& operator<<(std::string_view s) {
    buf_.append(s);
    if (!s.empty()) line_open_ = s.back() != '\n';
    if (flush_at_ != 0 && buf_.size() >= flush_at_) flush();
    return *this;
  }
  Out& operator<<(long long v);
  Out& operator<<(int v) { return *this << static_cast<long long>(v); }
  // A char would otherwise be taken for a number.
  Out& operator<<(char c) { return *this << std::string_view(&c, 1); }

  TextForm form() const { return form_; }

  // Ends the line that the last text left open, if it did.
  void end_line() {
    if (line_open_) *this << '\n';
  }
  // Notes that something else ended the line on the screen: the echo of a
  // typed line end.
  void line_ended() { line_open_ = false; }
  // Notes that something else left the line on the screen open: the echo
  // of typed text without a line end.
  void line_opened() { line_open_ = true; }
  // Ends `screen`'s open line before this one's text is written, as both
  // show on one terminal.
  void share_screen_with(Out& screen) { screen_ = &screen; }
  // Writes what was collected whenever it reaches `bytes`, so that a long
  // listing costs neither memory nor a write per line.
  void flush_when_full(std::size_t bytes) { flush_at_ = bytes; }

  // Writes what was collected. Once a write has failed, nothing more goes to
  // the writer: the run carries on without it.
  void flush();

  bool failed() const { return !failure_.ok(); }
  const sys::Result& failure() const { return failure_; }

 private:
  Writer& to_;
  TextForm form_;
  std::string buf_;
  sys::Result failure_;
  bool line_open_ = false;
  Out* screen_ = nullptr;
  std::size_t flush_at_ = 0;
};

// A value filled into a template, as the text shows it.
inline std::string template_value(std::string_view s) { return std::string(s); }
template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
std::string template_value(Number v) {
  return std::to_string(v);
}

// `t` in `form` with `values` filled in, {0} first (see fill_in()).
template <typename... Values>
std::string fill(const Text& t, TextForm form, const Values&... values) {
  const std::string filled[] = {template_value(values)...};
  return fill_in(t.in(form), filled, sizeof...(Values));
}

// The reason for a failure in form `f`, one per kind of failure the program
// tells apart; for a failure of no kind of its own, the OS's message, in
// f's encoding, and its code.
std::string describe(const sys::Result& r, TextForm f);

// Writes one error line on `err`, "renumber: " and then `parts`, and hands it
// on at once, so that it comes out in order with stdout's lines.
template <typename... Parts>
void write_error(Out& err, const Parts&... parts) {
  err << "renumber: ";
  (err << ... << parts);
  err << '\n';
  err.flush();
}

// Writes one rename as the dry run's plan and -v list it, "from -> to", on a
// line of its own after any question left open.
inline void write_rename(Out& out, const char* from, const char* to) {
  out.end_line();
  out << from << " -> " << to << '\n';
}

// White space as the answers are separated by it.
inline bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Standard input for std::istream. A read error makes the stream bad (the
// istream turns the exception into badbit); the end of input stays an end.
class InputBuffer : public std::streambuf {
 public:
  // A run that reads only its first answer reads byte by byte, so that the
  // rest of stdin, even a pipe, is left for whatever reads it next.
  enum class Reads { in_chunks, byte_by_byte };
  // `echo`, if given, is the screen on which the terminal echoes what is
  // typed: what is read leaves its line open or ended.
  explicit InputBuffer(Reads reads = Reads::in_chunks, Out* echo = nullptr)
      : chunk_(reads == Reads::in_chunks ? kChunk : 1), echo_(echo) {}
  const sys::Result& failure() const { return failure_; }
  // Whether what was read and not yet taken holds more than blanks before
  // its next line end: an answer typed on the line of an earlier question.
  bool holds_answer() const;

 protected:
  int_type underflow() override;

 private:
  static constexpr std::size_t kChunk = 4096;
  char buf_[kChunk];
  std::size_t chunk_;
  Out* echo_;
  sys::Result failure_;
};

// Why `in` went bad: its InputBuffer's failure, if it reads through one.
sys::Result input_failure(const std::istream& in);

}  // namespace renumber
