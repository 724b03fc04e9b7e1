// The names of one run's files in its direction, as the answers number them,
// and which of them a listing found.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "names.h"
#include "questions.h"

namespace renumber {

// Which way the files go: source to target, or back again.
enum class Direction { forward, undo };

// The names of one run's files: where each file of each task comes from and
// goes to, in the run's direction.
class Naming {
 public:
  Naming(const Answers& a, Direction dir) : kind_(a.kind), dir_(dir) {
    long long seq = 1;
    for (long long t = a.first_task; t < a.end_task(); ++t) {
      first_seq_[t] = seq;
      seq += std::max(a.counts[t], 0);
    }
  }

  Kind kind() const { return kind_; }
  bool forward() const { return dir_ == Direction::forward; }
  long long seq(long long task, long long index) const { return first_seq_[task] + index - 1; }

  Name from(long long task, long long index) const { return name(task, index, dir_ == Direction::undo); }
  Name to(long long task, long long index) const { return name(task, index, dir_ == Direction::forward); }

 private:
  Name name(long long task, long long index, bool target) const {
    return target ? target_name(seq(task, index), kind_) : source_name(task, index);
  }

  Kind kind_;
  Direction dir_;
  std::array<long long, kTasks> first_seq_{};
};

// Sorts `v` and keeps each number once.
inline void sort_unique(std::vector<std::int32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The indices of each task that a listing found, rising, each once.
class TaskIndices {
 public:
  void add(long long task, long long index) { by_task_[task].push_back(static_cast<std::int32_t>(index)); }
  // Sorts each task's indices and drops repeats, since two names can read as
  // one index (01-01.txt, 1-1.TXT).
  void sort() {
    for (auto& v : by_task_) sort_unique(v);
  }
  const std::vector<std::int32_t>& of(long long task) const { return by_task_[task]; }
  // The first index of `task` after `dealt_with`, if there is one.
  std::optional<long long> next_after(long long task, long long dealt_with) const {
    const auto& v = by_task_[task];
    const auto it = std::upper_bound(v.begin(), v.end(), dealt_with);
    if (it == v.end()) return std::nullopt;
    return *it;
  }

 private:
  std::array<std::vector<std::int32_t>, kTasks> by_task_;
};

}  // namespace renumber
