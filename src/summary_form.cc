// How a summary stands to the form the program writes, line by line.
#include "summary_form.h"

#include <climits>
#include <vector>

namespace renumber {

namespace {

// Whether `s` is a decimal number within 32 bits as the program writes one:
// an optional '-', then no leading zero.
bool read_int(std::string_view s, long long& v) {
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 10 || (s.front() == '0' && s.size() > 1)) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  return v >= INT_MIN && v <= INT_MAX && !(negative && v == 0);
}

}  // namespace

SummaryDefect read_summary(std::string_view text, bool whole, long long& stated, std::string_view& second) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return SummaryDefect::bom;
  std::vector<std::string_view> lines;
  bool ended = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // A line cut off where the read stopped may go on with LF after its CR.
    if ((ended || !whole) && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (ended || whole || !line.empty()) lines.push_back(line);
    at = end + 1;
  }
  for (std::string_view line : lines)
    if (line.empty() || line.find_first_of(" \t\r\v\f") != std::string_view::npos)
      return SummaryDefect::blank;
  for (std::string_view line : lines)
    if (line.find('+') != std::string_view::npos) return SummaryDefect::plus;
  if (lines.size() > 2) return SummaryDefect::third_line;
  if (!ended && whole) return SummaryDefect::line_end;
  if (lines.empty()) return SummaryDefect::number;
  if (lines.size() < 2 && whole) return SummaryDefect::one_line;
  // Cut short, a lone first line goes on past any number.
  if (!read_int(lines[0], stated) || lines.size() < 2) return SummaryDefect::number;
  second = lines[1];
  return SummaryDefect::none;
}

}  // namespace renumber
