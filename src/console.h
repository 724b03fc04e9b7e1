// Text on its way to stdout or stderr, collected and then written in one go.
#pragma once

#include <string>
#include <string_view>

#include "texts.h"

namespace renumber {

class Out {
 public:
  // fd < 0 keeps nothing: for runs that show nothing.
  Out(int fd, Encoding enc) : fd_(fd), enc_(enc) {}

  Out& operator<<(const Text& t) { return *this << std::string_view(t.in(enc_)); }
  Out& operator<<(std::string_view s) {
    if (fd_ >= 0) buf_.append(s);
    return *this;
  }
  Out& operator<<(long long v);

  Encoding encoding() const { return enc_; }

  // Writes what was collected; false if the stream took less.
  bool flush();

 private:
  int fd_;
  Encoding enc_;
  std::string buf_;
};

}  // namespace renumber
