// The names of one run's files in its direction, as the answers number them.
#pragma once

#include <algorithm>
#include <array>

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

}  // namespace renumber
