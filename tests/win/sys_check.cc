// The Windows seam's own checks, for what the program's output cannot show,
// each in a folder of its own:
//   renumber_sys_check listing  under a UTF-8 locale, so that Wine can make
//                               names that are not ASCII
//   renumber_sys_check reasons  under Wine's French (LC_ALL=fr_FR.UTF-8)
//   renumber_sys_check rename   the no-replace rename's answers
// Prints each failed check and exits 1 if there was one.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sys.h"

namespace {

namespace sys = renumber::sys;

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
  check(sys::list_folder([&](std::string_view n) { names.emplace_back(n); }), "list_folder");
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring what = argc > 1 ? argv[1] : L"";
  if (what != L"listing" && what != L"reasons" && what != L"rename") {
    std::printf("usage: renumber_sys_check listing | reasons | rename\n");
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
  if (what == L"rename") rename_answers_like_posix();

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
