// The dry run's folder: the current one, looked at and never changed.
#pragma once

#include <string_view>

#include "folder.h"
#include "text_io.h"

namespace renumber {

// Each rename and the summary answer what the real ones would, foreseen by
// the OS's looks alone; each rename that would go through is written to
// `plan` as "from -> to". It shares only DiskReader with DiskFolder, so that
// nothing it inherits can change the folder.
class DryRunFolder : public DiskReader {
 public:
  explicit DryRunFolder(Out& plan) : plan_(plan) {}
  sys::Result rename(const char* from, const char* to) override;
  sys::Result write_summary(std::string_view text) override;

 private:
  Out& plan_;
};

}  // namespace renumber
