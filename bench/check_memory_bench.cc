// --check over a listing in memory, where the listing gives each file its own
// number and where it gives every entry the same one (FUSE without inode
// numbers of its own), so that the second's cost is seen to stay linear.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench.h"
#include "check.h"
#include "names.h"

namespace bench {

namespace {

// A finished series of inputs, sources left beside it, and .info.
class MemoryListing : public renumber::FolderReader {
 public:
  // Entries are numbered from 1 in the order added: 2 targets and 1 source get 1, 2 and 3, and
  // .info gets 4.
  MemoryListing(int targets, int sources, bool one_number) : one_number_(one_number) {
    for (int n = 1; n <= targets; ++n) add(std::string(renumber::target_name(n, renumber::Kind::in).view()));
    for (int i = 1; i <= sources; ++i) add(std::string(renumber::source_name(1, i).view()));
    add(".info");
    info_ = std::to_string(targets) + "\n2000\n";
  }

  // With one_number_ each entry is listed under 4294967295; otherwise i + 1 repeats the number
  // that add stored for the name.
  bool list(const std::function<void(const renumber::sys::ListedEntry&)>& each) override {
    for (std::size_t i = 0; i < names_.size(); ++i)
      each({names_[i], renumber::sys::EntryType::file, one_number_ ? 4294967295u : i + 1});
    return true;
  }
  // Gives the file's own number even when list showed the shared one, so with one_number_ only a
  // lookup by name tells two entries apart. An unlisted name has no id.
  std::optional<renumber::sys::FileId> file_id(const char* name) override {
    const auto it = number_.find(name);
    if (it == number_.end()) return std::nullopt;
    return renumber::sys::FileId{1, it->second};
  }
  std::optional<renumber::sys::EntryType> followed_type(const char*) override {
    return renumber::sys::EntryType::file;
  }
  // The name is ignored: whatever is read, the text is that of .info, cut to limit bytes.
  renumber::sys::Result read_start(const char*, std::string& text, std::size_t limit) override {
    text = info_.substr(0, limit);
    return {};
  }

 private:
  // The number is taken before the name is appended, so the first is 1, and the map copies the
  // name before it is moved away.
  void add(std::string name) {
    number_[name] = names_.size() + 1;
    names_.push_back(std::move(name));
  }

  bool one_number_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint64_t> number_;
  std::string info_;
};

// Only check_folder is timed. The listing is built before the clock starts, and the output is
// discarded, so neither disk nor terminal enters the figure.
double check_seconds(int targets, int sources, bool one_number) {
  MemoryListing listing(targets, sources, one_number);
  renumber::Discard nowhere;
  const renumber::TextForm korean{renumber::Language::korean, renumber::Encoding::utf8};
  renumber::Out out(nowhere, korean), err(nowhere, korean);
  const auto t0 = std::chrono::steady_clock::now();
  const int status = renumber::check_folder(listing, out, err, false);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The sources left are the one finding.
  if (status != 1) fail("--check in memory exited with " + std::to_string(status));
  return s;
}

}  // namespace

void measure_check_in_memory(const Options& o) {
  // The default of 100000 check files makes 50000 targets; the minimum of 1 covers a setting of 0
  // or 1.
  const int targets = std::max(1, o.check_files / 2), sources = 200;
  std::vector<double> own, one, ratios;
  for (int r = 0; r < o.rounds; ++r) {
    // Odd rounds run the one-number case first and hold its time in a until the other is done;
    // even rounds run it second. Either way both lists grow by one per round, so the ratio below
    // compares two neighbouring runs.
    const bool one_first = r % 2;
    const double a = one_first ? check_seconds(targets, sources, true) : 0;
    own.push_back(check_seconds(targets, sources, false));
    one.push_back(one_first ? a : check_seconds(targets, sources, true));
    ratios.push_back(one.back() / own.back());
  }
  const std::string what = std::to_string(targets) + " .N.in and " + std::to_string(sources) + " sources";
  std::printf("\n%-40s %10.1f ms\n", ("--check in memory, " + what).c_str(), median(own) * 1e3);
  std::printf("%-40s %10.1f ms\n", "  the same, every entry one number", median(one) * 1e3);
  const double ratio = median(ratios);
  std::printf("%-52s %8.3f  (target <= 5, linear: %s, %d rounds)\n", "one number / own numbers, median",
              ratio, verdict(ratio <= 5), o.rounds);
}

}  // namespace bench
