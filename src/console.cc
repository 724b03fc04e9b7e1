#include "console.h"

#include <charconv>

#include "sys.h"

namespace renumber {

Out& Out::operator<<(long long v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  return *this << std::string_view(b, static_cast<std::size_t>(r.ptr - b));
}

bool Out::flush() {
  if (buf_.empty()) return true;
  bool ok = sys::write_stream(fd_, buf_);
  buf_.clear();
  return ok;
}

}  // namespace renumber
