#include "renumber.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace renumber {

namespace {

// After this many missing files in a row the folder is listed once, so that
// a count far beyond the files present costs arithmetic instead of a failed
// system call per number.
constexpr long long kMissesBeforeListing = 64;

char* put(char* p, std::string_view s) { return std::copy(s.begin(), s.end(), p); }

char* put(char* p, long long v) { return std::to_chars(p, p + 20, v).ptr; }

// "%02d-%02d.txt"; the task is 0..99 and the index at least 1.
void source_name(char* buf, long long task, long long index) {
  char* p = buf;
  if (task < 10) *p++ = '0';
  p = put(p, task);
  *p++ = '-';
  if (index < 10) *p++ = '0';
  p = put(put(p, index), ".txt");
  *p = '\0';
}

void target_name(char* buf, long long seq, const char* suffix) {
  char* p = put(buf, ".");
  p = put(put(p, seq), suffix);
  *p = '\0';
}

std::string describe(const sys::Result& r, Encoding e) {
  switch (r.fail) {
    case sys::Fail::missing:
      return text::reason_missing.in(e);
    case sys::Fail::exists:
      return text::reason_exists.in(e);
    case sys::Fail::denied:
      return text::reason_denied.in(e);
    default:
      return sys::reason(r, e);
  }
}

// Files first..last of one task, which were to become seq, seq+1, ...
struct Span {
  long long task, first, last, seq;
};

void report(Out& err, const Span& s, const char* suffix, const sys::Result& r) {
  char a[40], b[40];
  err << "renumber: ";
  source_name(a, s.task, s.first);
  err << a;
  if (s.last != s.first) {
    source_name(a, s.task, s.last);
    err << " ~ " << a;
  }
  target_name(b, s.seq, suffix);
  err << " -> " << b;
  if (s.last != s.first) {
    target_name(b, s.seq + (s.last - s.first), suffix);
    err << " ~ " << b;
  }
  err << ": " << describe(r, err.encoding()) << "\n";
  err.flush();
}

}  // namespace

bool tasks_fit(int st, int m) { return m <= 0 || (st >= 0 && static_cast<long long>(st) + m - 1 < kTasks); }

long long total_files(const Params& p) {
  long long total = 0;
  for (long long t = p.st; t < static_cast<long long>(p.st) + p.m; ++t) total += std::max(p.cnt[t], 0);
  return total;
}

bool ask(std::istream& in, Out& out, Params& p) {
  auto question = [&](const Text& prompt, int& answer) {
    out << prompt;
    out.flush();
    in >> answer;
  };
  question(text::prompt_mode, p.mode);
  question(text::prompt_files, p.n);
  question(text::prompt_tasks, p.m);
  question(text::prompt_start, p.st);
  if (!tasks_fit(p.st, p.m)) return false;
  out << text::prompt_counts;
  for (int t = p.st; p.m > 0 && t <= p.st + (p.m - 1); ++t) {
    out << text::task_before << t << text::task_after;
    out.flush();
    in >> p.cnt[t];
  }
  out.flush();
  return true;
}

bool rename_all(const Params& p, Folder& folder, Out& err) {
  const char* suffix = p.mode == 1 ? ".in" : ".out";
  const sys::Result missing{sys::Fail::missing, 0};
  enum { unknown, listed, unlistable } listing = unknown;
  long long top[kTasks];
  bool ok = true;
  long long seq = 1;
  char from[40], to[40];

  for (long long t = p.st; t < static_cast<long long>(p.st) + p.m; ++t) {
    const long long count = p.cnt[t];
    if (count <= 0) continue;
    long long limit = listing == listed ? std::min(count, top[t]) : count;
    Span gap{t, 0, 0, 0};  // missing files not yet reported; empty while first == 0
    for (long long f = 1; f <= limit; ++f, ++seq) {
      source_name(from, t, f);
      target_name(to, seq, suffix);
      sys::Result r = folder.rename(from, to);
      if (r.fail == sys::Fail::missing) {
        if (gap.first == 0) gap = {t, f, f, seq};
        gap.last = f;
        if (listing == unknown && gap.last - gap.first + 1 >= kMissesBeforeListing) {
          listing = folder.highest_indices(top) ? listed : unlistable;
          if (listing == listed) limit = std::min(count, std::max(f, top[t]));
        }
        continue;
      }
      if (gap.first != 0) {
        report(err, gap, suffix, missing);
        gap.first = 0;
        ok = false;
      }
      if (!r.ok()) {
        report(err, {t, f, f, seq}, suffix, r);
        ok = false;
      }
    }
    if (limit < count) {
      if (gap.first == 0) gap = {t, limit + 1, 0, seq};
      gap.last = count;
      seq += count - limit;
    }
    if (gap.first != 0) {
      report(err, gap, suffix, missing);
      ok = false;
    }
  }
  return ok;
}

int run(std::istream& in, Out& out, Out& err, Folder& folder) {
  Params p;
  if (!ask(in, out, p)) {
    err << "renumber: " << text::range_before << p.st << " ~ " << static_cast<long long>(p.st) + p.m - 1
        << text::range_after << "\n";
    err.flush();
    return kRefused;
  }
  long long total = total_files(p);
  if (total > INT_MAX) {
    err << "renumber: " << text::total_before << total << text::total_after << "\n";
    err.flush();
    return kRefused;
  }

  bool ok = rename_all(p, folder, err);

  char summary[32];
  char* e = put(put(summary, p.n), "\n2000\n");
  sys::Result r = folder.write_summary(std::string_view(summary, static_cast<std::size_t>(e - summary)));
  if (!r.ok()) {
    err << "renumber: .info: " << text::summary_failed << describe(r, err.encoding()) << "\n";
    err.flush();
    ok = false;
  }
  return ok ? kDone : kFailed;
}

}  // namespace renumber
