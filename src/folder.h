// The folder a run works in, as the rename pass sees it.
#pragma once

#include <functional>
#include <string_view>

#include "names.h"
#include "sys.h"
#include "text_io.h"

namespace renumber {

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

}  // namespace renumber
