// The Windows seam's own checks, for what the program's output cannot show,
// each in a folder of its own:
//   renumber_sys_check listing  under a UTF-8 locale, so that Wine can make
//                               names that are not ASCII
//   renumber_sys_check reasons  under Wine's French (LC_ALL=fr_FR.UTF-8)
//   renumber_sys_check rename   the no-replace rename's answers, and its
//                               waits for files that others hold
//   renumber_sys_check window   whether a run waits for Enter at its end
// Prints each failed check and exits 1 if there was one.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sys_folder.h"
#include "sys_streams.h"
#include "sys_win32.h"
#include "sys_words.h"

namespace {

namespace sys = renumber::sys;
namespace win32 = renumber::sys::win32;

int failures = 0;

void check(bool ok, const char* what, const std::string& detail = "") {
  if (ok) return;
  ++failures;
  std::printf("FAILED: %s %s\n", what, detail.c_str());
}

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void make_file(const wchar_t* name) {
  HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  check(h != INVALID_HANDLE_VALUE, "create", std::to_string(GetLastError()));
  CloseHandle(h);
}

// A name that a code page turns into ASCII (a best fit, or '?') must not
// reach the listing as a name of the run: every name it reports is one the
// folder answers to.
void listing_reports_only_names_that_exist() {
  make_file(L"01-01.txt");
  make_file(L"01-\xFF12.txt");  // a fullwidth 2
  make_file(L"01-\x00B2.txt");  // a superscript 2
  make_file(L"\xD55C-01.txt");  // a Hangul syllable
  std::vector<std::string> names;
  check(sys::list_folder([&](const sys::ListedEntry& e) { names.emplace_back(e.name); }), "list_folder");
  bool own = false;
  for (const std::string& n : names) {
    if (n == "." || n == "..") continue;
    own = own || n == "01-01.txt";
    check(GetFileAttributesW(widen(n).c_str()) != INVALID_FILE_ATTRIBUTES,
          "listed name that is not there:", n);
  }
  check(own, "01-01.txt not listed");
}

// Wine's French messages have letters that CP949 lacks: they come in English
// then, and whole in UTF-8.
void reasons_keep_their_letters() {
  const sys::Result denied{sys::Fail::other, ERROR_ACCESS_DENIED};
  const std::string cp949 = sys::reason(denied, renumber::Encoding::cp949);
  check(cp949 == "Access denied", "CP949 reason:", cp949);
  const std::string utf8 = sys::reason(denied, renumber::Encoding::utf8);
  check(utf8 == "Acc\xC3\xA8s refus\xC3\xA9", "UTF-8 reason:", utf8);
}

// What the no-replace rename answers, as the POSIX build does: a missing
// source is missing even where the target's name is taken.
void rename_answers_like_posix() {
  make_file(L"a");
  check(sys::rename_noreplace("a", "b").ok(), "rename onto nothing");
  make_file(L"c");
  check(sys::rename_noreplace("c", "b").fail == sys::Fail::exists, "rename onto a file");
  check(GetFileAttributesW(L"c") != INVALID_FILE_ATTRIBUTES, "source kept");
  check(sys::rename_noreplace("gone", "b").fail == sys::Fail::missing, "missing source beside a target");
  check(sys::rename_noreplace("gone", "none").fail == sys::Fail::missing, "missing source alone");
}

// A search refused by the folder's rights (list rights withheld) says
// nothing of the target: the rename itself, which never replaces, decides.
HANDLE WINAPI refused_search(const wchar_t*, WIN32_FIND_DATAW*) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

void refused_look_leaves_it_to_the_rename() {
  win32::calls.find_first = refused_search;
  make_file(L"d");
  check(sys::rename_noreplace("d", "e").ok(), "rename in a folder that may not be listed");
  check(GetFileAttributesW(L"e") != INVALID_FILE_ATTRIBUTES, "renamed file there");
  make_file(L"f");
  check(sys::rename_noreplace("f", "e").fail == sys::Fail::exists, "rename onto a file, unlisted");
  check(GetFileAttributesW(L"f") != INVALID_FILE_ATTRIBUTES, "source kept, unlisted");
  win32::calls = win32::real_calls;
}

std::vector<DWORD> waits;
void WINAPI note_wait(DWORD ms) { waits.push_back(ms); }

// However many files others hold for good, the run waits for them about two
// seconds in all; once that is spent, each is tried once.
void held_files_share_one_budget() {
  win32::calls.sleep = note_wait;
  std::vector<HANDLE> held;
  int waited_for = 0;
  for (int i = 0; i < 20; ++i) {
    const std::string from = "held" + std::to_string(i), to = "moved" + std::to_string(i);
    make_file(widen(from).c_str());
    // As a virus scanner holds a file: reading and writing shared, deleting not.
    held.push_back(CreateFileW(widen(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    const std::size_t before = waits.size();
    const sys::Result r = sys::rename_noreplace(from.c_str(), to.c_str());
    check(r.fail == sys::Fail::in_use, "held file reported in use:", from);
    if (waits.size() > before) ++waited_for;
  }
  DWORD total = 0;
  for (DWORD w : waits) total += w;
  check(total >= 1000 && total <= 2000, "waited in all (ms):", std::to_string(total));
  check(waited_for >= 1 && waited_for <= 3, "files waited for:", std::to_string(waited_for));
  for (HANDLE h : held) CloseHandle(h);
  win32::calls = win32::real_calls;
}

// Only a console that Windows made for the program alone (Explorer's), with
// someone typing into it, is kept open; Wine's console never is.
void window_waits_only_when_its_own() {
  struct Row {
    DWORD processes;
    bool console, wine, waits;
  } rows[] = {
      {1, true, false, true},  {1, true, true, false}, {1, false, false, false}, {1, false, true, false},
      {2, true, false, false}, {2, true, true, false}, {2, false, false, false}, {0, false, false, false},
  };
  for (const Row& r : rows)
    check(win32::keeps_window_open(r.processes, r.console, r.wine) == r.waits, "window kept open:",
          std::to_string(r.processes) + (r.console ? " console" : " pipe") + (r.wine ? " wine" : " windows"));
  check(!sys::window_closes_at_end(), "a run under Wine waits for Enter");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring what = argc > 1 ? argv[1] : L"";
  if (what != L"listing" && what != L"reasons" && what != L"rename" && what != L"window") {
    std::printf("usage: renumber_sys_check listing | reasons | rename | window\n");
    return 2;
  }
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir =
      std::wstring(temp) + L"renumber-sys-check-" + std::to_wstring(GetCurrentProcessId());
  if (!CreateDirectoryW(dir.c_str(), nullptr) || !SetCurrentDirectoryW(dir.c_str())) {
    std::printf("FAILED: no folder to work in\n");
    return 1;
  }
  if (what == L"listing") listing_reports_only_names_that_exist();
  if (what == L"reasons") reasons_keep_their_letters();
  if (what == L"rename") {
    rename_answers_like_posix();
    refused_look_leaves_it_to_the_rename();
    held_files_share_one_budget();
  }
  if (what == L"window") window_waits_only_when_its_own();

  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*", &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do DeleteFileW(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  SetCurrentDirectoryW(temp);
  RemoveDirectoryW(dir.c_str());
  std::printf("%s\n", failures ? "some checks failed" : "all checks passed");
  return failures ? 1 : 0;
}
