// A folder in memory for the unit tests: the names present, which of them are
// one file, the numbers its listing gives, and failures on demand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folder.h"

namespace rt {

class MemoryFolder : public renumber::Folder {
 public:
  std::set<std::string> names;
  renumber::sys::Result every_rename;    // for files present
  std::set<std::string> other_code;      // these fail with the code after every_rename's
  std::vector<std::string> also_listed;  // a second time, as Windows passes short names
  enum { lists, cannot_list, fails_half_way } listing = lists;
  // The numbers the listing gives: none (Windows), each file's own, or one
  // for every entry (FUSE without inode numbers of its own).
  enum class Numbers { none, own, one_for_all } numbers = Numbers::none;
  // Names that are one file, by a number of the test's choosing; every other
  // name is a file of its own.
  std::map<std::string, std::uint64_t> file_of;
  // Names on a device of their own; every other name is on device 1.
  std::map<std::string, std::uint64_t> device_of;
  // These fail with every_rename's reason, and the file is left under both
  // names, as a link fallback that cannot undo its link leaves it.
  std::set<std::string> both_names;
  std::map<std::string, std::string> text;  // what read_start finds; a name without one is empty
  std::vector<std::string> tried;
  long long lists_made = 0, identity_looks = 0;

  // Names are matched without their letter case, as exFAT and FAT do, and
  // keep the case they were listed in.
  bool ignores_case = false;

  renumber::sys::Result rename(const char* from_asked, const char* to) override {
    tried.push_back(from_asked);
    const std::string from = match(from_asked);
    if (!names.count(from)) return {renumber::sys::Fail::missing, 2};
    if (names.count(match(to))) return {renumber::sys::Fail::exists, 17};
    if (other_code.count(from)) return {every_rename.fail, every_rename.code + 1};
    if (both_names.count(from) && !every_rename.ok()) {
      names.insert(to);
      renumber::sys::Result r = every_rename;
      r.both_names = true;
      return r;
    }
    if (!every_rename.ok()) return every_rename;
    names.erase(from);
    names.insert(to);
    if (file_of.count(from)) file_of[to] = file_of[from];
    file_of.erase(from);
    return {};
  }

  bool list(const std::function<void(const renumber::sys::ListedEntry&)>& each) override {
    ++lists_made;
    if (listing == cannot_list) return false;
    for (const std::string& n : names) each({n, renumber::sys::EntryType::file, listed_number(n)});
    for (const std::string& n : also_listed) each({n, renumber::sys::EntryType::file, listed_number(n)});
    // A listing that broke off may have passed on anything, even names
    // that are not there.
    if (listing == fails_half_way) each({"01-05.txt", renumber::sys::EntryType::file, 0});
    return listing == lists;
  }

  std::optional<renumber::sys::FileId> file_id(const char* name) override {
    ++identity_looks;
    if (!names.count(name)) return std::nullopt;
    const auto device = device_of.find(name);
    // Only the names the test joined share a file.
    std::uint64_t links = 1;
    if (const auto joined = file_of.find(name); joined != file_of.end())
      links =
          static_cast<std::uint64_t>(std::count_if(file_of.begin(), file_of.end(), [&](const auto& other) {
            return other.second == joined->second && names.count(other.first);
          }));
    return renumber::sys::FileId{device == device_of.end() ? 1 : device->second, number_of(name), links};
  }

  std::optional<renumber::sys::EntryType> followed_type(const char* name) override {
    if (!names.count(name)) return std::nullopt;
    return renumber::sys::EntryType::file;
  }

  renumber::sys::Result read_start(const char* name, std::string& out, std::size_t limit) override {
    if (!names.count(name)) return {renumber::sys::Fail::missing, 2};
    const auto it = text.find(name);
    out = it == text.end() ? std::string() : it->second.substr(0, limit);
    return {};
  }

  // Held by no other program.
  renumber::sys::Result open_to_changes() override { return {}; }

  renumber::sys::Result write_summary(std::string_view summary) override {
    names.insert(".info");
    text[".info"] = std::string(summary);
    return {};
  }

 private:
  // The name present that `name` opens.
  std::string match(const std::string& name) const {
    if (!ignores_case || names.count(name)) return name;
    const auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      return s;
    };
    for (const std::string& n : names)
      if (lower(n) == lower(name)) return n;
    return name;
  }

  // A file of its own is numbered after the names the test joined.
  std::uint64_t number_of(const std::string& name) const {
    const auto it = file_of.find(name);
    if (it != file_of.end()) return it->second;
    return 1000000 + static_cast<std::uint64_t>(std::distance(names.begin(), names.find(name)));
  }
  std::uint64_t listed_number(const std::string& name) const {
    switch (numbers) {
      case Numbers::none:
        return 0;
      case Numbers::own:
        return number_of(name);
      case Numbers::one_for_all:
        break;
    }
    return 4294967295u;
  }
};

}  // namespace rt
