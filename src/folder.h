// The folder a run works in, as the rename pass sees it.
#pragma once

#include <string_view>

#include "sys.h"

namespace renumber {

constexpr int kTasks = 100;  // task numbers 0..99

class Folder {
 public:
  virtual ~Folder() = default;
  virtual sys::Result rename(const char* from, const char* to) = 0;
  // For every task number, the highest file index among the names present
  // that could be that task's files; 0 where there is none.
  virtual bool highest_indices(long long (&top)[kTasks]) = 0;
  virtual sys::Result write_summary(std::string_view text) = 0;
};

// The current working directory.
class DiskFolder : public Folder {
 public:
  sys::Result rename(const char* from, const char* to) override;
  bool highest_indices(long long (&top)[kTasks]) override;
  sys::Result write_summary(std::string_view text) override;
};

// Reads "<task>-<index>.txt" the way a filesystem might match it: any number
// of leading zeros, ".txt" in any letter case. Numbers too large for an int
// come back as 2147483647.
bool parse_source_name(std::string_view name, int& task, long long& index);

}  // namespace renumber
