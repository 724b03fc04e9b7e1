// The command that gives a run's accepted answers again.
#include "rerun.h"

#include <algorithm>
#include <string>

#include "names.h"

namespace renumber {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// What Windows' shells read inside double quotes as something else.
bool expands_in_double_quotes(char c) { return c == '"' || c == '%' || c == '$' || c == '`'; }

void append_hex(std::string& to, unsigned char c) {
  to += "\\x";
  to += kHexDigits[c >> 4];
  to += kHexDigits[c & 0xF];
}

}  // namespace

Quoted shell_quoted(std::string_view folder, Shell shell) {
  Quoted q;
  const char quote = shell == Shell::posix ? '\'' : '"';
  q.word += quote;
  for (char c : folder) {
    const auto u = static_cast<unsigned char>(c);
    if (is_control(u)) {
      append_hex(q.word, u);
      q.holds = false;
      continue;
    }
    if (shell == Shell::posix && c == '\'') {
      q.word += "'\\''";
      continue;
    }
    if (shell == Shell::windows && expands_in_double_quotes(c)) q.holds = false;
    q.word += c;
  }
  // Backslashes before the closing quote would escape it for the
  // command-line parser of Windows programs: each is doubled.
  if (shell == Shell::windows)
    for (std::size_t i = folder.size(); i > 0 && folder[i - 1] == '\\'; --i) q.word += '\\';
  q.word += quote;
  return q;
}

std::string answers_command(const Answers& a, Rerun rerun, const std::optional<std::string_view>& folder,
                            Shell shell) {
  std::string line = "echo ";
  line += a.kind == Kind::in ? '1' : '2';
  if (rerun != Rerun::auto_) {
    line += ' ' + std::to_string(a.stated_files) + ' ' + std::to_string(a.task_count) + ' ' +
            std::to_string(a.first_task);
    for (long long t = std::max(0LL, static_cast<long long>(a.first_task));
         t < std::min(a.end_task(), static_cast<long long>(kTasks)); ++t)
      line += ' ' + std::to_string(a.counts[t]);
  }
  line += rerun == Rerun::typed  ? " | renumber -q"
          : rerun == Rerun::undo ? " | renumber -uq"
                                 : " | renumber -aq";
  if (!folder) return line;
  // A folder that starts like an option is read as the operand after --.
  if (!folder->empty() && folder->front() == '-') line += " --";
  line += ' ' + shell_quoted(*folder, shell).word;
  return line;
}

}  // namespace renumber
