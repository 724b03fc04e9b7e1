// The dry run's folder: the current one, looked at and never changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "folder.h"
#include "text_io.h"

namespace renumber {

// Each rename and the summary answer what the real ones would, found by the
// OS's looking calls alone; each rename that would go through is written to
// `plan` as "from -> to". It is a Folder of its own, not a DiskFolder, so
// that nothing it inherits can change the folder.
class DryRunFolder : public Folder {
 public:
  explicit DryRunFolder(Out& plan) : plan_(plan) {}
  sys::Result rename(const char* from, const char* to) override;
  bool list(const std::function<void(std::string_view name, std::uint64_t id)>& each) override;
  bool same_file(const char* a, const char* b) override;
  sys::Result write_summary(std::string_view text) override;

 private:
  Out& plan_;
};

}  // namespace renumber
