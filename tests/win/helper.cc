// Windows-side help for the tests under Wine, for what the Linux side
// cannot arrange: another program holding a file, a mintty terminal pipe, a
// standard handle that is missing, and a file's DOS attributes.
//
//   renumber_helper hold FILES MS PROGRAM...  holds each of FILES (names
//       joined by commas) open without FILE_SHARE_DELETE until MS ms after
//       PROGRAM first writes to stdout, or until PROGRAM ends
//   renumber_helper hold-sharing FILES MS PROGRAM...  the same, open for
//       reading with every sharing allowed, deleting too
//   renumber_helper hold-attributes FILES MS PROGRAM...  the same, open for
//       the attributes alone, with no data access
//   renumber_helper hold-folder FOLDERS MS PROGRAM...  the same, each folder
//       open for reading with reading alone shared, as a program that
//       watches a folder may hold it
//   renumber_helper pty NAME PROGRAM...      runs PROGRAM with stdout and
//       stderr on the named pipe \\.\pipe\NAME, copied to our stdout
//   renumber_helper closed N PROGRAM...      runs PROGRAM without standard
//       handle N (0, 1 or 2)
//   renumber_helper attrib FILE [HEX]        sets FILE's attributes to HEX,
//       then prints them in hex
//
// PROGRAM's exit status is the helper's; 100 and up are the helper's own
// failures.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "renumber_helper: %s: error %lu\n", what, GetLastError());
  std::exit(100);
}

HANDLE inheritable(HANDLE h) {
  HANDLE dup = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
    fail("DuplicateHandle");
  return dup;
}

std::wstring command_line(int argc, wchar_t** argv, int first) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  return line;
}

// Starts the program with the given standard handles (null: none).
HANDLE start(std::wstring line, HANDLE in, HANDLE out, HANDLE err) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    fail("CreateProcessW");
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

int exit_code(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 100;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

// Copies `from` to our stdout until it ends; calls first() once the first
// bytes have come.
template <class First>
void relay(HANDLE from, First first) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  char buf[4096];
  bool seen = false;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(from, buf, sizeof buf, &got, nullptr) || got == 0) break;
    if (!seen) {
      seen = true;
      first();
    }
    WriteFile(out, buf, got, &put, nullptr);
  }
}

struct Hold {
  std::vector<HANDLE> files;
  DWORD ms;
  HANDLE started, ended;
};

DWORD WINAPI let_go_later(void* p) {
  auto* h = static_cast<Hold*>(p);
  WaitForSingleObject(h->started, INFINITE);
  WaitForSingleObject(h->ended, h->ms);
  for (HANDLE f : h->files) CloseHandle(f);
  return 0;
}

// How a holder opens the files it holds.
struct HoldKind {
  DWORD access, share;
  DWORD flags = 0;
};

int hold(int argc, wchar_t** argv, HoldKind kind) {
  if (argc < 5) fail("usage: hold FILES MS PROGRAM...");
  Hold h;
  const std::wstring names = argv[2];
  for (std::size_t at = 0; at <= names.size();) {
    std::size_t comma = names.find(L',', at);
    if (comma == std::wstring::npos) comma = names.size();
    HANDLE f = CreateFileW(names.substr(at, comma - at).c_str(), kind.access, kind.share, nullptr,
                           OPEN_EXISTING, kind.flags, nullptr);
    if (f == INVALID_HANDLE_VALUE) fail("CreateFileW");
    h.files.push_back(f);
    at = comma + 1;
  }
  h.ms = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
  h.started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  h.ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE reader, writer;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  if (!CreatePipe(&reader, &writer, &sa, 0)) fail("CreatePipe");
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  HANDLE thread = CreateThread(nullptr, 0, let_go_later, &h, 0, nullptr);
  // The wait starts with the program's first prompt, so that it does not
  // depend on how long Wine takes to start the program.
  HANDLE process = start(command_line(argc, argv, 4), inheritable(GetStdHandle(STD_INPUT_HANDLE)), writer,
                         inheritable(GetStdHandle(STD_ERROR_HANDLE)));
  CloseHandle(writer);
  relay(reader, [&] { SetEvent(h.started); });
  SetEvent(h.started);
  const int code = exit_code(process);
  SetEvent(h.ended);
  WaitForSingleObject(thread, INFINITE);
  return code;
}

int pty(int argc, wchar_t** argv) {
  if (argc < 4) fail("usage: pty NAME PROGRAM...");
  const std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[2];
  HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                   4096, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) fail("CreateNamedPipeW");
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &sa, OPEN_EXISTING, 0, nullptr);
  if (client == INVALID_HANDLE_VALUE) fail("CreateFileW pipe");
  HANDLE process =
      start(command_line(argc, argv, 3), inheritable(GetStdHandle(STD_INPUT_HANDLE)), client, client);
  CloseHandle(client);
  relay(server, [] {});
  return exit_code(process);
}

int closed(int argc, wchar_t** argv) {
  if (argc < 4) fail("usage: closed N PROGRAM...");
  const int n = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  HANDLE h[3] = {inheritable(GetStdHandle(STD_INPUT_HANDLE)), inheritable(GetStdHandle(STD_OUTPUT_HANDLE)),
                 inheritable(GetStdHandle(STD_ERROR_HANDLE))};
  if (n >= 0 && n <= 2) h[n] = nullptr;
  return exit_code(start(command_line(argc, argv, 3), h[0], h[1], h[2]));
}

int attrib(int argc, wchar_t** argv) {
  if (argc < 3) fail("usage: attrib FILE [HEX]");
  if (argc > 3 && !SetFileAttributesW(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 16))))
    fail("SetFileAttributesW");
  DWORD a = GetFileAttributesW(argv[2]);
  if (a == INVALID_FILE_ATTRIBUTES) fail("GetFileAttributesW");
  std::printf("%lx\n", a);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2)
    fail("usage: hold | hold-sharing | hold-attributes | hold-folder | pty | closed | attrib");
  const std::wstring what = argv[1];
  const DWORD every_share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Reading and writing shared, deleting not: the rename is refused with a
  // sharing violation, as an editor or a scanner would cause.
  if (what == L"hold") return hold(argc, argv, {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE});
  if (what == L"hold-sharing") return hold(argc, argv, {GENERIC_READ, every_share});
  if (what == L"hold-attributes") return hold(argc, argv, {FILE_READ_ATTRIBUTES, every_share});
  if (what == L"hold-folder")
    return hold(argc, argv, {GENERIC_READ, FILE_SHARE_READ, FILE_FLAG_BACKUP_SEMANTICS});
  if (what == L"pty") return pty(argc, argv);
  if (what == L"closed") return closed(argc, argv);
  if (what == L"attrib") return attrib(argc, argv);
  fail("unknown command");
}
