// The folder a run works in, as the rename pass sees it, and the real one
// that the pass changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "sys.h"

namespace renumber {

class Folder {
 public:
  virtual ~Folder() = default;
  virtual sys::Result rename(const char* from, const char* to) = 0;
  // Every name in the folder, to each(name, id) with the file's number as
  // the listing gives it (0 where it gives none); false when the folder
  // could not be listed to its end, and then what was passed must not be
  // trusted.
  virtual bool list(const std::function<void(std::string_view name, std::uint64_t id)>& each) = 0;
  // Whether `a` and `b` are names of one file; a look that changes nothing.
  virtual bool same_file(const char* a, const char* b) = 0;
  virtual sys::Result write_summary(std::string_view text) = 0;
};

// The current working directory, changed for real.
class DiskFolder : public Folder {
 public:
  sys::Result rename(const char* from, const char* to) override;
  bool list(const std::function<void(std::string_view name, std::uint64_t id)>& each) override;
  bool same_file(const char* a, const char* b) override;
  sys::Result write_summary(std::string_view text) override;
};

}  // namespace renumber
