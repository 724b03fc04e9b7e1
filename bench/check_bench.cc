// --check against the floor of any check: a bare readdir loop over the same
// folder, in a process of its own, the loop alone timed.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench.h"
#include "names.h"

namespace bench {

namespace {

// A whole series: `pairs` inputs and as many outputs, and .info.
std::string make_series(const std::string& root, int pairs) {
  std::string dir = root + "/renumber-bench-check.XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  auto make = [](const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        close(fd) != 0) {
      std::perror("creating a file");
      std::exit(2);
    }
  };
  for (int n = 1; n <= pairs; ++n)
    for (renumber::Kind kind : renumber::kKinds)
      make(dir + "/" + std::string(renumber::target_name(n, kind).view()), "x\n");
  make(dir + "/.info", std::to_string(pairs) + "\n2000\n");
  return dir;
}

double bare_listing(const char* self, const std::string& dir, long want_entries) {
  const std::optional<std::string> printed = run_self(self, dir, {"--readdir"});
  double s = 0;
  long entries = 0, dots = 0;
  if (!printed || std::sscanf(printed->c_str(), "%lf %ld %ld", &s, &entries, &dots) != 3 ||
      entries != want_entries)
    fail("the bare readdir loop failed");
  return s;
}

}  // namespace

// Every entry read, its name's first byte looked at, nothing else. Prints
// the loop's seconds.
int readdir_loop() {
  auto t0 = std::chrono::steady_clock::now();
  DIR* d = opendir(".");
  long entries = 0, dots = 0;
  while (dirent* e = d ? readdir(d) : nullptr) {
    ++entries;
    dots += e->d_name[0] == '.';
  }
  if (d) closedir(d);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.9f %ld %ld\n", s, entries, dots);
  return d ? 0 : 1;
}

// Median ratio of --check to the bare loop, each pair back to back in
// alternating order.
void measure_check(const Options& o, const std::string& root, const char* self) {
  const int pairs = std::max(1, o.check_files / 2);
  const std::string dir = make_series(root, pairs);
  const long entries = 2L * pairs + 3;  // with .info, . and ..
  std::vector<double> ours, bare, ratios;
  for (int r = 0; r < o.rounds; ++r) {
    double b = 0;
    if (r % 2) b = bare_listing(self, dir, entries);
    How how;
    how.option = "-c";
    Child c = run_renumber(o, dir, "", how);
    if (c.status != 0) fail("--check on a whole series exited with " + std::to_string(c.status));
    if (r % 2 == 0) b = bare_listing(self, dir, entries);
    ours.push_back(c.seconds);
    bare.push_back(b);
    ratios.push_back(c.seconds / b);
  }
  // Nothing was changed: the same entries are there.
  bare_listing(self, dir, entries);
  remove_folder(dir);
  const double ratio = median(ratios);
  std::printf("\n%-40s %10.1f ms\n", ("renumber --check, " + std::to_string(2L * pairs) + " files").c_str(),
              median(ours) * 1e3);
  std::printf("%-40s %10.1f ms\n", "bare readdir loop, the same folder", median(bare) * 1e3);
  std::printf("%-52s %8.3f  (target <= 2: %s, %d rounds)\n",
              "--check / bare readdir loop, median of the rounds", ratio, verdict(ratio <= 2), o.rounds);
}

}  // namespace bench
