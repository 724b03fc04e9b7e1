// The Windows seam's own checks, for what the program's output cannot show,
// each in a folder of its own:
//   renumber_sys_check listing  under a UTF-8 locale, so that Wine can make
//                               names that are not ASCII
//   renumber_sys_check reasons  under Wine's French (LC_ALL=fr_FR.UTF-8)
//   renumber_sys_check rename   the no-replace rename's answers, and its
//                               waits for files that others hold, which
//                               the dry run's look makes alike
//   renumber_sys_check summary  how the summary is moved into place, a
//                               failed temporary file, a .info held by
//                               each class of holder, a full disk foreseen
//   renumber_sys_check remote   which drives the dry run cannot foresee
//   renumber_sys_check window   whether a run waits for Enter at its end
//   renumber_sys_check language which language the texts are in, by the
//                               locale's variables or the UI language
//   renumber_sys_check console  what the console's reads come to as input
//   renumber_sys_check interrupt READY
//                               a Ctrl-C that ends the waits, sent once the
//                               file READY exists
// Prints each failed check and exits 1 if there was one.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "sys_errors.h"
#include "sys_folder.h"
#include "sys_interrupt.h"
#include "sys_streams.h"
#include "sys_win32.h"

namespace {

namespace sys = renumber::sys;
namespace win32 = renumber::sys::win32;

int failures = 0;

// The budget of the checks whose waits nothing counts: each check that
// counts them has one of its own, as a run does.
sys::HeldWaits run_waits;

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
// then, and whole in UTF-8. English texts take English words alone, ASCII.
void reasons_keep_their_letters() {
  using renumber::Encoding;
  using renumber::Language;
  const sys::Result denied{sys::Fail::other, ERROR_ACCESS_DENIED};
  const std::string cp949 = sys::os_message(denied, {Language::korean, Encoding::cp949});
  check(cp949 == "Access denied", "CP949 reason:", cp949);
  const std::string utf8 = sys::os_message(denied, {Language::korean, Encoding::utf8});
  check(utf8 == "Acc\xC3\xA8s refus\xC3\xA9", "UTF-8 reason:", utf8);
  for (const Encoding e : {Encoding::utf8, Encoding::cp949}) {
    const std::string english = sys::os_message(denied, {Language::english, e});
    check(english == "Access denied", "English reason:", english);
  }
}

// What the no-replace rename answers, as the POSIX build does: a missing
// source is missing even where the target's name is taken.
void rename_answers_like_posix() {
  make_file(L"a");
  check(sys::rename_noreplace("a", "b", run_waits).ok(), "rename onto nothing");
  make_file(L"c");
  check(sys::rename_noreplace("c", "b", run_waits).fail == sys::Fail::exists, "rename onto a file");
  check(GetFileAttributesW(L"c") != INVALID_FILE_ATTRIBUTES, "source kept");
  check(sys::rename_noreplace("gone", "b", run_waits).fail == sys::Fail::missing,
        "missing source beside a target");
  check(sys::rename_noreplace("gone", "none", run_waits).fail == sys::Fail::missing, "missing source alone");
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
  check(sys::rename_noreplace("d", "e", run_waits).ok(), "rename in a folder that may not be listed");
  check(GetFileAttributesW(L"e") != INVALID_FILE_ATTRIBUTES, "renamed file there");
  make_file(L"f");
  check(sys::rename_noreplace("f", "e", run_waits).fail == sys::Fail::exists, "rename onto a file, unlisted");
  check(GetFileAttributesW(L"f") != INVALID_FILE_ATTRIBUTES, "source kept, unlisted");
  win32::calls = win32::real_calls;
}

std::vector<DWORD> waits;
void WINAPI note_wait(DWORD ms) { waits.push_back(ms); }

// However many files others hold for good, the run waits for them about two
// seconds in all; once that is spent, each is tried once.
void held_files_share_one_budget() {
  win32::calls.sleep = note_wait;
  sys::HeldWaits budget;
  std::vector<HANDLE> held;
  int waited_for = 0;
  for (int i = 0; i < 20; ++i) {
    const std::string from = "held" + std::to_string(i), to = "moved" + std::to_string(i);
    make_file(widen(from).c_str());
    // As a virus scanner holds a file: reading and writing shared, deleting not.
    held.push_back(CreateFileW(widen(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    const std::size_t before = waits.size();
    const sys::Result r = sys::rename_noreplace(from.c_str(), to.c_str(), budget);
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

std::vector<DWORD> moves;
BOOL WINAPI note_move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  moves.push_back(flags);
  return ::MoveFileExW(from, to, flags);
}

// The summary's move into place is written through, as the folder is synced
// on POSIX; a rename never replaces.
void summary_is_moved_through() {
  win32::calls.move = note_move;
  const DWORD through = MOVEFILE_WRITE_THROUGH;
  check(sys::replace_text_file(".info", "1\n2000\n", run_waits).ok(), "new summary");
  check(moves.size() == 1 && moves.back() == through, "flags of a new summary's move");
  check(sys::replace_text_file(".info", "2\n2000\n", run_waits).ok(), "summary replaced");
  check(moves.size() == 2 && moves.back() == (through | MOVEFILE_REPLACE_EXISTING),
        "flags of the summary's move over the old one");
  make_file(L"a");
  check(sys::rename_noreplace("a", "b", run_waits).ok(), "rename");
  check(moves.size() == 3 && moves.back() == 0, "flags of a rename");
  win32::calls = win32::real_calls;
  moves.clear();
}

DWORD flush_error;
BOOL WINAPI failed_flush(HANDLE) {
  SetLastError(flush_error);
  return FALSE;
}

// Whether `name` is one the summary's temporary file is given: ".info.", 8
// hex digits, ".tmp".
bool temp_name(const std::string& name) {
  if (name.size() != 18 || name.compare(0, 6, ".info.") != 0 || name.compare(14, 4, ".tmp") != 0)
    return false;
  for (std::size_t i = 6; i < 14; ++i)
    if (!std::iswxdigit(static_cast<wint_t>(name[i]))) return false;
  return true;
}

// The summary that each failed replacement of these checks leaves whole.
void check_old_summary_kept() {
  HANDLE h = CreateFileW(L".info", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char text[16] = {};
  DWORD got = 0;
  ReadFile(h, text, sizeof text - 1, &got, nullptr);
  CloseHandle(h);
  check(std::string(text) == "9\r\n2000\r\n", "old summary kept:", text);
}

BOOL WINAPI refused_delete(const wchar_t*) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// A failure of the temporary file itself (the device) names that file; a
// refusal of the filesystem (a full disk) is the summary's. Either way the
// temporary file is gone and the old summary is whole. One that cannot be
// removed is named whatever the failure, as it stays behind.
void failed_temp_file_is_named() {
  const struct {
    DWORD error;
    sys::Fail fail;
    bool named;
    bool removable = true;
  } rows[] = {{ERROR_IO_DEVICE, sys::Fail::io, true},
              {ERROR_DISK_FULL, sys::Fail::no_space, false},
              {ERROR_DISK_FULL, sys::Fail::no_space, true, false}};
  check(sys::replace_text_file(".info", "9\n2000\n", run_waits).ok(), "old summary");
  win32::calls.flush = failed_flush;
  for (const auto& row : rows) {
    flush_error = row.error;
    win32::calls.remove = row.removable ? win32::real_calls.remove : refused_delete;
    const std::string what = std::to_string(row.error);
    const sys::Result r = sys::replace_text_file(".info", "1\n2000\n", run_waits);
    check(r.fail == row.fail, "failed flush's kind:", what);
    check(row.named ? temp_name(r.temp_file) : r.temp_file.empty(),
          "entry named:", r.temp_file.empty() ? "none" : r.temp_file);
    std::vector<std::string> names;
    sys::list_folder([&](const sys::ListedEntry& e) { names.emplace_back(e.name); });
    for (const std::string& n : names)
      if (temp_name(n)) {
        check(!row.removable && n == r.temp_file, "temporary file left:", n);
        DeleteFileW(win32::widen_ascii(n.c_str()).c_str());
      }
  }
  win32::calls = win32::real_calls;
  check_old_summary_kept();
}

HANDLE WINAPI failed_create(const wchar_t*, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_IO_DEVICE);
  return INVALID_HANDLE_VALUE;
}
BOOL WINAPI failed_write(HANDLE, const void*, DWORD, DWORD*, OVERLAPPED*) {
  SetLastError(ERROR_IO_DEVICE);
  return FALSE;
}
BOOL WINAPI failed_close(HANDLE h) {
  ::CloseHandle(h);
  SetLastError(ERROR_IO_DEVICE);
  return FALSE;
}

// Every call that the temporary file makes goes through the seam: each one
// failing in turn fails the summary and keeps the old one, with no
// temporary file left behind.
void temp_file_calls_go_through_the_seam() {
  check(sys::replace_text_file(".info", "9\n2000\n", run_waits).ok(), "old summary");
  const struct {
    const char* call;
    void (*fail)();
  } rows[] = {{"create", [] { win32::calls.create_file = failed_create; }},
              {"write", [] { win32::calls.write_file = failed_write; }},
              {"close", [] { win32::calls.close_handle = failed_close; }}};
  for (const auto& row : rows) {
    row.fail();
    const sys::Result r = sys::replace_text_file(".info", "1\n2000\n", run_waits);
    win32::calls = win32::real_calls;
    check(r.fail == sys::Fail::io, "summary with a failed temporary file's", row.call);
    std::vector<std::string> names;
    sys::list_folder([&](const sys::ListedEntry& e) { names.emplace_back(e.name); });
    for (const std::string& n : names) check(!temp_name(n), "temporary file left:", n);
  }
  check_old_summary_kept();
}

// A .info that another program holds without FILE_SHARE_DELETE is told from
// a read-only one, waited for by the look and by the replacement alike, from
// the run's one budget for held files, and then reported as held.
void held_summary_is_waited_for_then_reported() {
  win32::calls.sleep = note_wait;
  sys::HeldWaits budget;
  auto waited = [] {
    DWORD total = 0;
    for (DWORD w : waits) total += w;
    waits.clear();
    return total;
  };
  check(sys::replace_text_file(".info", "9\n2000\n", budget).ok(), "old summary");
  SetFileAttributesW(L".info", FILE_ATTRIBUTE_READONLY);
  check(sys::foresee_replace(".info", budget).fail == sys::Fail::denied, "read-only summary looked at");
  check(waited() == 0, "waited for a read-only summary");
  SetFileAttributesW(L".info", FILE_ATTRIBUTE_NORMAL);

  HANDLE held = CreateFileW(L".info", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  check(held != INVALID_HANDLE_VALUE, "summary held");
  check(sys::foresee_replace(".info", budget).fail == sys::Fail::in_use, "held summary looked at");
  const DWORD looked = waited();
  check(looked >= 500 && looked <= 1000, "look waited (ms):", std::to_string(looked));
  check(sys::replace_text_file(".info", "1\n2000\n", budget).fail == sys::Fail::in_use,
        "held summary replaced");
  const DWORD replaced = waited();
  check(replaced == looked, "replacement waited (ms):", std::to_string(replaced));
  // What the summary's waits left of the budget is all a held source gets.
  make_file(L"source");
  HANDLE source = CreateFileW(L"source", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  check(sys::rename_noreplace("source", "target", budget).fail == sys::Fail::in_use, "held source");
  const DWORD left = waited();
  check(left == 2000 - looked - replaced, "held source waited (ms):", std::to_string(left));
  CloseHandle(source);
  CloseHandle(held);
  check(sys::replace_text_file(".info", "1\n2000\n", budget).ok(), "summary let go");
  win32::calls = win32::real_calls;
}

HANDLE holder = INVALID_HANDLE_VALUE;
bool let_go;
void WINAPI wait_then_let_go(DWORD ms) {
  waits.push_back(ms);
  if (let_go && holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
  if (let_go) holder = INVALID_HANDLE_VALUE;
}

// Each class of holder that decides, for the look and the replacement alike,
// each with a short budget of its own: one with data access stands in the
// way of the look whether or not it shares deleting, and is waited for; one
// with no data access passes every look, and only the move meets it, which
// the replacement then waits for too; a read-only .info is refused at once.
// A holder that lets go while it is waited for is then replaced.
void summary_holders_by_class() {
  win32::calls.sleep = wait_then_let_go;
  const struct {
    const char* name;
    DWORD access, share;  // the holder's; no holder without access
    bool read_only, lets_go;
    sys::Fail looked, replaced;
    bool look_waits, replacement_waits;
  } rows[] = {
      {"data access, deleting not shared", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false, false,
       sys::Fail::in_use, sys::Fail::in_use, true, true},
      {"data access, deleting shared", GENERIC_READ, win32::kEveryShare, false, false, sys::Fail::in_use,
       sys::Fail::in_use, true, true},
      {"data access, deleting shared, let go", GENERIC_READ, win32::kEveryShare, false, true, sys::Fail::none,
       sys::Fail::none, true, true},
      // The looks cannot see this one: the dry run finds nothing.
      {"no data access", FILE_READ_ATTRIBUTES, win32::kEveryShare, false, false, sys::Fail::none,
       sys::Fail::in_use, false, true},
      {"no data access, let go", FILE_READ_ATTRIBUTES, win32::kEveryShare, false, true, sys::Fail::none,
       sys::Fail::none, false, true},
      // Nor one that has it open to rename or delete it, as another run's
      // look does: the look lets that open be made while it is open itself.
      {"deleting alone, deleting shared", DELETE, win32::kEveryShare, false, false, sys::Fail::none,
       sys::Fail::in_use, false, true},
      {"read-only", 0, 0, true, false, sys::Fail::denied, sys::Fail::denied, false, false},
  };
  for (const auto& row : rows) {
    check(sys::replace_text_file(".info", "9\n2000\n", run_waits).ok(), "old summary,", row.name);
    if (row.read_only) SetFileAttributesW(L".info", FILE_ATTRIBUTE_READONLY);
    for (bool look : {true, false}) {
      holder = row.access ? CreateFileW(L".info", row.access, row.share, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
      check(!row.access || holder != INVALID_HANDLE_VALUE, "summary held,", row.name);
      let_go = row.lets_go;
      waits.clear();
      sys::HeldWaits budget(300);
      const sys::Fail fail = look ? sys::foresee_replace(".info", budget).fail
                                  : sys::replace_text_file(".info", "1\n2000\n", budget).fail;
      const std::string what = std::string(look ? "looked at, " : "replaced, ") + row.name;
      check(fail == (look ? row.looked : row.replaced), "summary", what + ": " + std::to_string(int(fail)));
      check(waits.empty() != (look ? row.look_waits : row.replacement_waits), "waits of the summary",
            what + ": " + std::to_string(waits.size()));
      if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
      holder = INVALID_HANDLE_VALUE;
    }
    SetFileAttributesW(L".info", FILE_ATTRIBUTE_NORMAL);
  }
  win32::calls = win32::real_calls;
}

// A .info that another program has mapped and whose handle it has closed:
// the view alone holds it, with no handle that a look meets, so the look
// finds nothing, and the move over it is refused and waited for as a held
// file, then reported as one. doc/windows.md says so.
void mapped_summary_is_seen_only_by_the_move() {
  win32::calls.sleep = note_wait;
  check(sys::replace_text_file(".info", "9\n2000\n", run_waits).ok(), "old summary, mapped");
  HANDLE file = CreateFileW(L".info", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  check(view != nullptr, "summary mapped", std::to_string(GetLastError()));
  CloseHandle(mapping);
  CloseHandle(file);
  for (bool look : {true, false}) {
    waits.clear();
    sys::HeldWaits budget(300);
    const sys::Fail fail = look ? sys::foresee_replace(".info", budget).fail
                                : sys::replace_text_file(".info", "1\n2000\n", budget).fail;
    const char* what = look ? "looked at" : "replaced";
    check(fail == (look ? sys::Fail::none : sys::Fail::in_use), "mapped summary", what);
    check(waits.empty() == look, "waits of the mapped summary", what);
  }
  if (view) UnmapViewOfFile(view);
  check_old_summary_kept();
  win32::calls = win32::real_calls;
}

// What a faked move over the summary finds under the summary's name as it
// answers `refusal_error`.
enum class Refused { as_it_is, read_only, held_sharing_all, held_without_deleting };
Refused refused_as;
DWORD refusal_error;
HANDLE refusal_holder = INVALID_HANDLE_VALUE;
BOOL WINAPI refused_move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) return ::MoveFileExW(from, to, flags);
  if (refused_as == Refused::read_only) SetFileAttributesW(to, FILE_ATTRIBUTE_READONLY);
  if (refusal_holder == INVALID_HANDLE_VALUE && refused_as == Refused::held_sharing_all)
    refusal_holder =
        CreateFileW(to, FILE_READ_ATTRIBUTES, win32::kEveryShare, nullptr, OPEN_EXISTING, 0, nullptr);
  if (refusal_holder == INVALID_HANDLE_VALUE && refused_as == Refused::held_without_deleting)
    refusal_holder =
        CreateFileW(to, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  SetLastError(refusal_error);
  return FALSE;
}

// The summary's move refused after the looks passed: a locked range is a
// holder, waited for; a denial is one only where the old summary is open
// elsewhere and may be deleted, and not where it became read-only or its
// holder refuses deleting, which no wait mends.
void refused_summary_move_is_waited_for_only_when_held() {
  win32::calls.move = refused_move;
  win32::calls.sleep = note_wait;
  const struct {
    const char* name;
    DWORD error;
    Refused target;
    sys::Fail fail;
    bool waited;
  } rows[] = {
      {"locked range", ERROR_LOCK_VIOLATION, Refused::as_it_is, sys::Fail::in_use, true},
      {"denied, open elsewhere", ERROR_ACCESS_DENIED, Refused::held_sharing_all, sys::Fail::in_use, true},
      {"denied, read-only", ERROR_ACCESS_DENIED, Refused::read_only, sys::Fail::denied, false},
      {"denied, deleting not shared", ERROR_ACCESS_DENIED, Refused::held_without_deleting, sys::Fail::denied,
       false},
  };
  for (const auto& row : rows) {
    win32::calls.move = ::MoveFileExW;
    check(sys::replace_text_file(".info", "9\n2000\n", run_waits).ok(), "old summary,", row.name);
    win32::calls.move = refused_move;
    refused_as = row.target;
    refusal_error = row.error;
    waits.clear();
    sys::HeldWaits budget(300);
    const sys::Fail fail = sys::replace_text_file(".info", "1\n2000\n", budget).fail;
    check(fail == row.fail, "refused summary move,",
          std::string(row.name) + ": " + std::to_string(int(fail)));
    check(waits.empty() != row.waited, "waits of the refused summary move,",
          std::string(row.name) + ": " + std::to_string(waits.size()));
    if (refusal_holder != INVALID_HANDLE_VALUE) CloseHandle(refusal_holder);
    refusal_holder = INVALID_HANDLE_VALUE;
    SetFileAttributesW(L".info", FILE_ATTRIBUTE_NORMAL);
    check_old_summary_kept();
  }
  win32::calls = win32::real_calls;
}

// The dry run's look at a held source waits for it as the rename does: the
// same waits, then in use; or, once it is let go, no refusal.
void held_source_is_waited_for_by_the_look_too() {
  win32::calls.sleep = wait_then_let_go;
  for (bool lets_go : {false, true})
    for (bool look : {true, false}) {
      DeleteFileW(L"target");
      if (GetFileAttributesW(L"source") == INVALID_FILE_ATTRIBUTES) make_file(L"source");
      holder = CreateFileW(L"source", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
      let_go = lets_go;
      waits.clear();
      sys::HeldWaits budget(300);
      const sys::Fail fail = look ? sys::foresee_rename("source", "target", budget).fail
                                  : sys::rename_noreplace("source", "target", budget).fail;
      const std::string what = std::string(look ? "looked at" : "renamed") + (lets_go ? ", let go" : "");
      check(fail == (lets_go ? sys::Fail::none : sys::Fail::in_use), "held source", what);
      DWORD total = 0;
      for (DWORD w : waits) total += w;
      check(total == (lets_go ? 20u : 300u), "held source waited (ms),", what + ": " + std::to_string(total));
      if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
      holder = INVALID_HANDLE_VALUE;
    }
  win32::calls = win32::real_calls;
}

ULONGLONG caller_bytes, total_bytes;
std::vector<std::wstring> spaces_asked;
BOOL WINAPI fake_disk_free(const wchar_t* folder, ULARGE_INTEGER* for_caller, ULARGE_INTEGER* total,
                           ULARGE_INTEGER* free) {
  spaces_asked.emplace_back(folder ? folder : L"");
  if (for_caller) for_caller->QuadPart = caller_bytes;
  if (total) total->QuadPart = total_bytes;
  // Bytes kept from this user (an administrator's reserve, a quota) are
  // free to others.
  if (free) free->QuadPart = caller_bytes + 4096;
  return TRUE;
}

// The summary's look foresees a full disk when the volume gives this user no
// free bytes, as the POSIX look does when there are no free blocks for the
// user; it asks of the current folder, after the summary and the folder.
void full_disk_is_foreseen() {
  win32::calls.disk_free = fake_disk_free;
  const struct {
    ULONGLONG caller, total;
    sys::Fail fail;
  } rows[] = {{0, 1 << 20, sys::Fail::no_space},
              {1, 1 << 20, sys::Fail::none},
              {1 << 19, 1 << 20, sys::Fail::none},
              {0, 0, sys::Fail::none}};
  for (const auto& row : rows) {
    caller_bytes = row.caller;
    total_bytes = row.total;
    const std::string what = std::to_string(row.caller) + " of " + std::to_string(row.total);
    check(sys::foresee_replace(".info", run_waits).fail == row.fail, "summary looked at, free bytes", what);
  }
  check(spaces_asked.size() == std::size(rows), "space asked per look:", std::to_string(spaces_asked.size()));
  for (const std::wstring& folder : spaces_asked)
    check(folder == L".", "space asked of:", std::string(folder.begin(), folder.end()));
  // A summary that is refused is told first, as the real run meets it first.
  caller_bytes = 0;
  total_bytes = 1 << 20;
  check(sys::replace_text_file(".info", "9\n2000\n", run_waits).ok(), "old summary");
  SetFileAttributesW(L".info", FILE_ATTRIBUTE_READONLY);
  check(sys::foresee_replace(".info", run_waits).fail == sys::Fail::denied,
        "read-only summary on a full disk");
  SetFileAttributesW(L".info", FILE_ATTRIBUTE_NORMAL);
  win32::calls = win32::real_calls;
  check(sys::foresee_replace(".info", run_waits).ok(), "summary looked at on the real disk");
}

std::vector<std::wstring> roots;
UINT drive_type_is;
UINT WINAPI fake_drive_type(const wchar_t* root) {
  roots.emplace_back(root ? root : L"");
  return drive_type_is;
}

// Only a network drive is one whose server decides past the looks; it is
// asked of the drive the current folder is on.
void only_network_drives_are_remote() {
  win32::calls.drive_type = fake_drive_type;
  const struct {
    UINT type;
    bool remote;
  } rows[] = {{DRIVE_REMOTE, true},   {DRIVE_FIXED, false},   {DRIVE_REMOVABLE, false},  {DRIVE_CDROM, false},
              {DRIVE_RAMDISK, false}, {DRIVE_UNKNOWN, false}, {DRIVE_NO_ROOT_DIR, false}};
  for (const auto& row : rows) {
    drive_type_is = row.type;
    check(sys::folder_is_remote() == row.remote, "remote for drive type", std::to_string(row.type));
  }
  wchar_t here[MAX_PATH];
  const std::wstring cwd(here, GetCurrentDirectoryW(MAX_PATH, here));
  for (const std::wstring& root : roots) {
    const bool under = !root.empty() && root.back() == L'\\' && root.size() <= cwd.size() + 1 &&
                       CompareStringOrdinal(root.c_str(), static_cast<int>(root.size() - 1), cwd.c_str(),
                                            static_cast<int>(root.size() - 1), TRUE) == CSTR_EQUAL;
    check(under, "drive asked is not the current folder's:", std::string(root.begin(), root.end()));
  }
  check(roots.size() == std::size(rows), "drive asked per look:", std::to_string(roots.size()));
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

// A named locale decides as on POSIX, as MSYS2 and Cygwin set LANG, C there
// by the console; where none is named, LANGUAGE's first ko or en entry goes
// before the UI language, taken by its primary language alone. Each row on
// a console or mintty and without either.
void language_by_variables_then_ui() {
  using renumber::Language;
  const Language ko = Language::korean, en = Language::english;
  const LANGID korean = MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN),
               english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
               german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  struct Row {
    const char* name;
    std::map<std::string, const char*> set;
    LANGID ui;
    Language piped, at_terminal;
  } rows[] = {
      {"Korean Windows", {}, korean, ko, ko},
      {"English Windows", {}, english, en, en},
      {"German Windows", {}, german, en, en},
      {"LANG=C on English Windows", {{"LANG", "C"}}, english, ko, en},
      {"LANG=C on Korean Windows", {{"LANG", "C"}}, korean, ko, en},
      {"LC_ALL=C.UTF-8 on English Windows", {{"LC_ALL", "C.UTF-8"}}, english, ko, en},
      // Empty is unset: the UI language decides.
      {"empty LANG on English Windows", {{"LANG", ""}}, english, en, en},
      {"empty LANG on Korean Windows", {{"LANG", ""}}, korean, ko, ko},
      {"LANG=en_US.UTF-8 on Korean Windows", {{"LANG", "en_US.UTF-8"}}, korean, en, en},
      {"LC_ALL=ko_KR.UTF-8 on English Windows", {{"LC_ALL", "ko_KR.UTF-8"}}, english, ko, ko},
      {"LC_MESSAGES=fr_FR on Korean Windows", {{"LC_MESSAGES", "fr_FR.UTF-8"}}, korean, en, en},
      {"LANGUAGE=ko under LANG=en_US.UTF-8", {{"LANGUAGE", "ko"}, {"LANG", "en_US.UTF-8"}}, english, ko, ko},
      {"LANGUAGE=en under LANG=C", {{"LANGUAGE", "en"}, {"LANG", "C"}}, korean, ko, en},
      // LANGUAGE alone names no locale, but a language, before the UI's.
      {"LANGUAGE=en alone on Korean Windows", {{"LANGUAGE", "en"}}, korean, en, en},
      {"LANGUAGE=ko alone on English Windows", {{"LANGUAGE", "ko"}}, english, ko, ko},
      {"LANGUAGE=fr:en alone on Korean Windows", {{"LANGUAGE", "fr:en"}}, korean, en, en},
      {"LANGUAGE=fr alone on Korean Windows", {{"LANGUAGE", "fr"}}, korean, ko, ko},
      {"LANGUAGE=en and an empty LANG", {{"LANGUAGE", "en"}, {"LANG", ""}}, korean, en, en},
  };
  for (const Row& r : rows) {
    const auto variable = [&](const char* name) -> const char* {
      auto it = r.set.find(name);
      return it == r.set.end() ? nullptr : it->second;
    };
    check(win32::language_for(variable, r.ui, false) == r.piped, "language, piped:", r.name);
    check(win32::language_for(variable, r.ui, true) == r.at_terminal, "language, on a console:", r.name);
  }
}

// What the console's reads, in UTF-16, come to as the answers' bytes: each
// letter in UTF-8, a pair's two halves joined across two reads, and the
// input ended by Ctrl-Z at the start of a line only, whatever follows it.
void console_reads_come_as_typed() {
  const struct {
    const char* name;
    std::vector<std::wstring> reads;
    std::string input;
    bool ended;
  } rows[] = {
      {"fullwidth and superscript digits", {L"\xFF11 \x00B9\r\n"}, "\xEF\xBC\x91 \xC2\xB9\r\n", false},
      {"a pair in one read", {L"\xD835\xDFD1\r\n"}, "\xF0\x9D\x9F\x91\r\n", false},
      {"a pair across two reads", {L"1 \xD835", L"\xDFD1\r\n"}, "1 \xF0\x9D\x9F\x91\r\n", false},
      {"a lone half", {L"\xDFD1\r\n"}, "\xEF\xBF\xBD\r\n", false},
      {"Ctrl-Z first", {L"\x1A\r\n"}, "", true},
      {"Ctrl-Z on a later line of one read", {L"1\r\n\x1A\r\n2\r\n"}, "1\r\n", true},
      {"Ctrl-Z on the line after a read", {L"1\r\n", L"\x1A\r\n"}, "1\r\n", true},
      {"Ctrl-Z after an answer", {L"1\x1A\r\n"}, "1\x1A\r\n", false},
      {"Ctrl-Z after a read that ends mid-line", {L"1", L"\x1A\r\n"}, "1\x1A\r\n", false},
  };
  for (const auto& row : rows) {
    win32::ConsoleInput in;
    for (const std::wstring& read : row.reads) win32::take_console_text(in, read);
    check(in.pending == row.input, "console input,", std::string(row.name) + ": " + in.pending);
    check(in.ended == row.ended, "console input ended,", row.name);
  }
}

// While interrupts are caught, a Ctrl-C ends a wait at once, on the
// handler's event rather than in the seam's sleep, and a held file is then
// given up without spending the run's waits; uncaught (the dry run), a wait
// is the seam's sleep. The Ctrl-C is Wine's, made of the SIGINT that
// tests/win/interrupt_check.sh sends once `ready` exists.
void interrupt_ends_the_waits(const std::wstring& ready) {
  make_file(L"held");
  HANDLE h = CreateFileW(L"held", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  win32::calls.sleep = note_wait;
  waits.clear();
  sys::catch_interrupts();
  make_file(ready.c_str());
  const DWORD start = GetTickCount();
  check(!sys::wait_unless_interrupted(30000), "wait ended by the Ctrl-C");
  check(GetTickCount() - start < 20000, "wait ended before its time");
  check(waits.empty(), "no sleep while caught");
  sys::HeldWaits budget;
  const sys::Result r = sys::rename_noreplace("held", "moved", budget);
  check(r.fail == sys::Fail::in_use, "held file given up", std::to_string(r.code));
  check(waits.empty() && budget.take(2000) == 2000, "no wait spent once interrupted");
  check(sys::release_interrupts(), "release tells of the Ctrl-C");
  check(sys::wait_unless_interrupted(7) && waits == std::vector<DWORD>{7},
        "uncaught wait is the seam's sleep");
  win32::calls = win32::real_calls;
  CloseHandle(h);
  // What the script looks for: Wine's own handler would end the program
  // with status 0 before this.
  if (failures == 0) std::printf("interrupt: checked\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring what = argc > 1 ? argv[1] : L"";
  if (what != L"listing" && what != L"reasons" && what != L"rename" && what != L"summary" &&
      what != L"remote" && what != L"window" && what != L"language" && what != L"console" &&
      what != L"interrupt") {
    std::printf(
        "usage: renumber_sys_check listing | reasons | rename | summary | remote | window | language | "
        "console | interrupt\n");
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
    held_source_is_waited_for_by_the_look_too();
  }
  if (what == L"summary") {
    summary_is_moved_through();
    failed_temp_file_is_named();
    temp_file_calls_go_through_the_seam();
    held_summary_is_waited_for_then_reported();
    summary_holders_by_class();
    mapped_summary_is_seen_only_by_the_move();
    refused_summary_move_is_waited_for_only_when_held();
    full_disk_is_foreseen();
  }
  if (what == L"remote") only_network_drives_are_remote();
  if (what == L"window") window_waits_only_when_its_own();
  if (what == L"language") language_by_variables_then_ui();
  if (what == L"console") console_reads_come_as_typed();
  if (what == L"interrupt") interrupt_ends_the_waits(argc > 2 ? argv[2] : L"ready");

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
