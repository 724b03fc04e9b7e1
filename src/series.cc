// What a folder holds of a finished series, found by listing it once.
#include "series.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "sys_folder.h"

namespace renumber {

namespace {

using sys::EntryType;

// ".info." + 8 lowercase hex digits + ".tmp", as the summary's writer names
// its temporary file, and as the OS opens that name: on Windows in any
// letter case.
bool is_temp_name(std::string_view name) {
  if (name.size() != sizeof ".info.12345678.tmp" - 1) return false;
  if (!sys::same_name(name.substr(0, 6), ".info.") || !sys::same_name(name.substr(14), ".tmp")) return false;
  std::string digits(name.substr(6, 8));
  std::transform(digits.begin(), digits.end(), digits.begin(), ascii_lower);
  return sys::same_name(name.substr(6, 8), digits) && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Notes the series name `e`, which reads as `r`, and in `numbered` with the
// number it is listed with. A name in another letter case, where names
// compare with it, is named beside its number; other zeros are another
// file's.
void note_target(Series& series, const sys::ListedEntry& e, const NameReading& r, FolderReader& folder,
                 std::vector<ListedName>& numbered) {
  const auto seq = static_cast<std::int32_t>(r.number);
  KindPresent& k = series.kinds[r.kind];
  if (!r.counts) {
    if (r.spelling == Spelling::letter_case) k.other_case.emplace_back(seq, e.name);
    return;
  }
  k.seqs.push_back(seq);
  if (e.id != 0) numbered.push_back(listed_name(r, e.id));
  std::optional<EntryType> type = e.type;
  if (type == EntryType::symlink) type = folder.followed_type(std::string(e.name).c_str());
  const bool exact_bytes = r.spelling == Spelling::exact;
  if (!exact_bytes || type != EntryType::file) k.odd.push_back({seq, std::string(e.name), exact_bytes, type});
}

// Notes entry `e` in `series`, and in `numbered` a canonical name with the
// number it is listed with.
void note(Series& series, const sys::ListedEntry& e, FolderReader& folder,
          std::vector<ListedName>& numbered) {
  const NameReading r = read_name(e.name);
  if (r.what == NameReading::What::target) {
    note_target(series, e, r, folder, numbered);
  } else if (r.what == NameReading::What::source) {
    if (!r.counts) return;
    const auto index = static_cast<std::int32_t>(r.number);
    series.sources[r.task].push_back({index, std::string(e.name), {}});
    if (e.id != 0) numbered.push_back(listed_name(r, e.id));
  } else if (sys::same_name(e.name, kSummaryName)) {
    series.info = e.type;
  } else if (e.type == EntryType::file && is_temp_name(e.name)) {
    // The writer makes a regular file: a folder or a link of that name is
    // not its leftover, and not the program's.
    series.temps.emplace_back(e.name);
  }
}

// Sorts the numbers of one kind and keeps each once, noting those listed
// more than once: where names compare without letter case, .1.in and .1.IN
// both read as number 1.
void sort_and_note_repeats(KindPresent& k) {
  std::sort(k.seqs.begin(), k.seqs.end());
  for (std::size_t i = 1; i < k.seqs.size(); ++i)
    if (k.seqs[i] == k.seqs[i - 1]) {
      if (k.twice.empty() || k.twice.back().first != k.seqs[i]) k.twice.push_back({k.seqs[i], 1});
      ++k.twice.back().second;
    }
  k.seqs.erase(std::unique(k.seqs.begin(), k.seqs.end()), k.seqs.end());
  std::sort(k.odd.begin(), k.odd.end(), [](const OddEntry& a, const OddEntry& b) { return a.seq < b.seq; });
  std::sort(k.other_case.begin(), k.other_case.end());
}

// Sorts the sources of one task by index and keeps each index once, with
// its other names: where names compare without letter case, 01-01.txt and
// 01-01.TXT are both source 1. The name the pass builds comes first, as the
// one a run renames.
void sort_and_merge(int task, std::vector<Source>& sources) {
  const auto key = [task](const Source& s) {
    return std::make_tuple(s.index, s.name != source_name(task, s.index).view(), std::string_view(s.name));
  };
  std::sort(sources.begin(), sources.end(),
            [&](const Source& a, const Source& b) { return key(a) < key(b); });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (kept > 0 && sources[kept - 1].index == sources[i].index)
      sources[kept - 1].other.push_back(std::move(sources[i].name));
    else if (kept++ != i)
      sources[kept - 1] = std::move(sources[i]);
  }
  sources.resize(kept);
}

}  // namespace

bool KindPresent::has(std::int32_t seq) const { return std::binary_search(seqs.begin(), seqs.end(), seq); }

std::optional<Series> Series::list(FolderReader& folder) {
  Series series;
  std::vector<ListedName> numbered;
  if (!folder.list([&](const sys::ListedEntry& e) { note(series, e, folder, numbered); }))
    return std::nullopt;
  for (Kind k : kKinds) sort_and_note_repeats(series.kinds[k]);
  for (int t = 0; t < kTasks; ++t) sort_and_merge(t, series.sources[t]);
  const auto groups = names_of_one_file(std::move(numbered), folder, false);
  series.half_done = half_done_links(groups);
  for (const auto& group : groups) {
    std::vector<ListedName> targets;
    for (const ListedName& n : group)
      if (!n.is_source()) targets.push_back(n);
    if (targets.size() > 1) series.one_file.push_back(std::move(targets));
  }
  return series;
}

std::vector<Kind> Series::present_kinds() const {
  std::vector<Kind> v;
  for (Kind k : kKinds)
    if (!kinds[k].seqs.empty()) v.push_back(k);
  return v;
}

const HalfDoneLink* Series::half_done_of(int task, std::int32_t index) const {
  const auto [first, last] = links_of(half_done, task, index);
  return first != last ? &*first : nullptr;
}

}  // namespace renumber
