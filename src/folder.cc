#include "folder.h"

#include <algorithm>
#include <climits>

namespace renumber {

namespace {

bool read_number(std::string_view& s, long long& v) {
  std::size_t i = 0;
  v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = std::min<long long>(v * 10 + (s[i] - '0'), INT_MAX);
  s.remove_prefix(i);
  return i > 0;
}

bool lower_equals(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool parse_source_name(std::string_view name, int& task, long long& index) {
  long long t;
  if (!read_number(name, t) || name.empty() || name.front() != '-') return false;
  name.remove_prefix(1);
  if (!read_number(name, index) || !lower_equals(name, ".txt") || t >= kTasks) return false;
  task = static_cast<int>(t);
  return true;
}

bool parse_target_name(std::string_view name, std::string_view suffix, long long& seq) {
  if (name.empty() || name.front() != '.') return false;
  name.remove_prefix(1);
  return read_number(name, seq) && lower_equals(name, suffix);
}

sys::Result DiskFolder::rename(const char* from, const char* to) { return sys::rename_noreplace(from, to); }

bool DiskFolder::list(const std::function<void(std::string_view name)>& each) {
  return sys::list_folder(each);
}

sys::Result DiskFolder::write_summary(std::string_view text) { return sys::replace_text_file(".info", text); }

sys::Result LookingFolder::rename(const char* from, const char* to) {
  sys::Result r = sys::check_rename(from, to);
  if (r.ok()) {
    // The plan starts on a line of its own, after the last prompt.
    if (line_open_) plan_ << '\n';
    line_open_ = false;
    plan_ << from << " -> " << to << '\n';
    // Line by line, so that the plan and the failures on stderr come out
    // in the order of the pass.
    plan_.flush();
  }
  return r;
}

sys::Result LookingFolder::write_summary(std::string_view) { return sys::check_replace(".info"); }

}  // namespace renumber
