// The form of the summary that the program writes: a number within 32 bits,
// then 2000, each line ended by LF or CR LF, and nothing after.
#pragma once

#include <string_view>

namespace renumber {

// The first way a summary departs from that form, if any.
enum class SummaryDefect { none, bom, blank, plus, third_line, line_end, one_line, number };

// How `text` departs from that form, checked in the order of SummaryDefect;
// when it does not, `stated` is the first line's number and `second` the
// second line, whose 2000 is checked apart. `text` may be only the start of
// a longer file (`whole` false): its last line then goes on past it, and is
// not judged for its line end nor taken for the last.
SummaryDefect read_summary(std::string_view text, bool whole, long long& stated, std::string_view& second);

}  // namespace renumber
