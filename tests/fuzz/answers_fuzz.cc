// Arbitrary bytes as the answers, through the whole run against a folder that
// exists only in memory. Checks what must hold whatever is typed:
// - task numbers stay within 0..99, and a run whose tasks would not is refused;
// - a refused run renames nothing and writes no summary;
// - sequence numbers rise by one across the run and never pass 2147483647;
// - every rename uses the source and target names of the naming scheme for
//   its task, index and number, and every file present gets its rename.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "renumber.h"

namespace {

using namespace renumber;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Files 1..present(t) of each task exist; some of them are blocked by a
// target that exists already.
long long present(long long task) { return (task * 37) % 200; }
bool blocked(long long index) { return index % 11 == 0; }

class MemoryFolder : public Folder {
 public:
  explicit MemoryFolder(const Params& p) : p_(p) {}

  sys::Result rename(const char* from, const char* to) override {
    check(++calls_ < 10'000'000, "far more renames than files present");
    // The number this rename must have is one past the last one, or further
    // on only if every number in between was a missing file.
    long long seq = std::strtoll(to + 1, nullptr, 10);
    check(seq > last_seq_ && seq <= INT_MAX, "sequence number out of order or too large");
    long long task = 0, index = 0;
    locate(seq, task, index);
    check(all_missing(last_seq_ + 1, seq - 1), "a present file was passed over");
    last_seq_ = seq;
    char want_from[64], want_to[64];
    std::snprintf(want_from, sizeof want_from, "%02lld-%02lld.txt", task, index);
    std::snprintf(want_to, sizeof want_to, p_.mode == 1 ? ".%lld.in" : ".%lld.out", seq);
    check(std::string(from) == want_from, "source name");
    check(std::string(to) == want_to, "target name");
    if (index > present(task)) return {sys::Fail::missing, 2};
    ++renamed_;
    if (blocked(index)) return {sys::Fail::exists, 17};
    return {};
  }

  bool list(const std::function<void(std::string_view name)>& each) override {
    char name[64];
    for (int t = 0; t < kTasks; ++t)
      for (long long f = 1; f <= present(t); ++f) {
        std::snprintf(name, sizeof name, "%02d-%02lld.txt", t, f);
        each(name);
      }
    return true;
  }

  sys::Result write_summary(std::string_view text) override {
    ++summaries_;
    check(text == std::to_string(p_.n) + "\n2000\n", "summary text");
    return {};
  }

  // Every present file was tried, up to the end of the run.
  void finish(long long total) {
    check(all_missing(last_seq_ + 1, total), "a present file at the end was passed over");
  }

  long long calls_ = 0, renamed_ = 0, summaries_ = 0, last_seq_ = 0;

 private:
  // Whether no file of the numbers first..last is present.
  bool all_missing(long long first, long long last) const {
    long long before = 0;
    for (long long t = p_.st; t < static_cast<long long>(p_.st) + p_.m && first <= last; ++t) {
      long long c = p_.cnt[t] > 0 ? p_.cnt[t] : 0;
      if (first <= before + c) {
        // The task's files from index first - before on were skipped.
        if (first - before <= present(t)) return false;
        first = before + c + 1;
      }
      before += c;
    }
    return true;
  }

  // The task and index that sequence number `seq` belongs to.
  void locate(long long seq, long long& task, long long& index) const {
    long long before = 0;
    for (long long t = p_.st; t < static_cast<long long>(p_.st) + p_.m; ++t) {
      long long c = p_.cnt[t] > 0 ? p_.cnt[t] : 0;
      if (seq <= before + c) {
        task = t;
        index = seq - before;
        return;
      }
      before += c;
    }
    check(false, "sequence number beyond the last file");
  }

  const Params& p_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answers(reinterpret_cast<const char*>(data), size);

  // What the dialogue makes of the answers, on its own.
  Params p;
  std::istringstream in1(answers);
  Out quiet(-1, Encoding::cp949);
  bool asked = ask(in1, quiet, p) == Asked::all;
  check(asked == tasks_fit(p.st, p.m), "refusal must follow from the task numbers");
  if (asked && p.m > 0)
    check(p.st >= 0 && static_cast<long long>(p.st) + p.m - 1 <= 99, "tasks outside 0..99");

  // The whole run on the same answers.
  MemoryFolder folder(p);
  std::istringstream in2(answers);
  Out out(-1, Encoding::utf8), err(-1, Encoding::utf8);
  int status = run(in2, out, err, folder);
  const long long total = asked ? total_files(p) : 0;
  if (!asked || total > INT_MAX) {
    check(status == kRefused, "refused run must exit 2");
    check(folder.calls_ == 0 && folder.summaries_ == 0, "refused run renamed or wrote something");
    return 0;
  }
  check(folder.summaries_ == 1, "summary written once");
  folder.finish(total);
  bool every_rename_works = true;
  for (long long t = p.st; t < static_cast<long long>(p.st) + p.m; ++t)
    if (p.cnt[t] > 0 && (p.cnt[t] > present(t) || p.cnt[t] >= 11)) every_rename_works = false;
  check(status == (every_rename_works ? kDone : kFailed), "exit 0 exactly when every rename succeeded");
  return 0;
}
