// The folder a run works in, as the rename pass sees it.
#pragma once

#include <functional>
#include <string_view>

#include "console.h"
#include "sys.h"

namespace renumber {

constexpr int kTasks = 100;  // task numbers 0..99

class Folder {
 public:
  virtual ~Folder() = default;
  virtual sys::Result rename(const char* from, const char* to) = 0;
  // Every name in the folder, to each(name); false when the folder could not
  // be listed to its end, and then what was passed must not be trusted.
  virtual bool list(const std::function<void(std::string_view name)>& each) = 0;
  virtual sys::Result write_summary(std::string_view text) = 0;
};

// The current working directory.
class DiskFolder : public Folder {
 public:
  sys::Result rename(const char* from, const char* to) override;
  bool list(const std::function<void(std::string_view name)>& each) override;
  sys::Result write_summary(std::string_view text) override;
};

// The current working directory, looked at and never changed: each rename
// and the summary answer what the real ones would, and each rename that
// would go through is written to `plan` as "from -> to". `after_open_line`:
// the plan first ends the line that the last question left open.
class LookingFolder : public DiskFolder {
 public:
  LookingFolder(Out& plan, bool after_open_line) : plan_(plan), line_open_(after_open_line) {}
  sys::Result rename(const char* from, const char* to) override;
  sys::Result write_summary(std::string_view text) override;

 private:
  Out& plan_;
  bool line_open_;  // the last question's, which the plan's first line ends
};

// Reads "<task>-<index>.txt" the way a filesystem might match it: any number
// of leading zeros, ".txt" in any letter case. Numbers too large for an int
// come back as 2147483647.
bool parse_source_name(std::string_view name, int& task, long long& index);

// Reads ".<number><suffix>" in the same lenient way.
bool parse_target_name(std::string_view name, std::string_view suffix, long long& seq);

}  // namespace renumber
