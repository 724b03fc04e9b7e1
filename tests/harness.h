// Running the built program the way a user would: in a folder of its own,
// answers on stdin, everything it prints captured.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

namespace fs = std::filesystem;

// The words that start the program under test, e.g. {"wine", "renumber.exe"};
// the last one is the program file.
extern std::vector<std::string> command;
// Whether that command runs the Windows build under Wine, as the test run was
// told (renumber_tests --under-wine).
bool under_wine();
void set_under_wine(bool wine);

// Why a case cannot run here. Every skip says one, through RT_SKIP, as a tag
// before its reason ("[root] needs root, to mount"), which tests/skipped.sh
// counts and CI reads: a root run with its packages installed may skip only
// what needs Wine, and under Wine what Windows cannot do.
enum class Skip {
  root,     // needs root
  wine,     // runs only under Wine, or with its Windows-side helpers
  windows,  // the Windows build, or Wine, cannot do it
  mount,    // a mount, or a filesystem's flag, that cannot be had here
  tool,     // a program or a package missing here (strace, localedef)
};
std::string skip_tag(Skip why);

// Skips the case with its reason tagged: RT_SKIP(root) << "needs root".
#define RT_SKIP(why) GTEST_SKIP() << rt::skip_tag(rt::Skip::why)

// The CP949 bytes of a UTF-8 text, converted by the C library's iconv.
std::string cp949(std::string_view utf8);

class TempDir {
 public:
  // A folder of its own under `parent`.
  explicit TempDir(const fs::path& parent = fs::temp_directory_path());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& root() const { return root_; }
  // The folder the program runs in; its other files live beside it.
  fs::path work() const { return root_ / "work"; }

 private:
  fs::path root_;
};

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// In a child process: replaces it with `words`, looked up on PATH.
[[noreturn]] void exec_words(std::vector<std::string> words);

// The locale (LC_ALL) of every run the tests start, unless a test asks for
// another: not UTF-8, so that the program writes CP949, whatever the locale
// of the one who runs the tests.
inline const char* const kLocale = "C";

// A folder for LOCPATH that holds `locale` (as ko_KR.UTF-8), made by
// localedef where the system lacks it: "" where the system has it, nullptr
// where it cannot be made.
const char* locale_path(const std::string& locale);

// Starts `words` in t.work() with `input` on stdin and LC_ALL=kLocale; its
// stdout and stderr go to files beside the folder. `arrange`, if given, then
// changes the child's descriptors, limits or environment as a test needs.
int start(const TempDir& t, const std::string& input, const std::vector<std::string>& words,
          const std::function<void()>& arrange = {});
// Waits for what start() started.
Outcome finish(const TempDir& t, int pid);
// Runs the command with `args` in t.work(), under `locale`, and waits for it.
Outcome run(const TempDir& t, const std::string& input, const std::vector<std::string>& args = {},
            const char* locale = kLocale);

// Runs the command in t.work() as start() does, with `arrange`, and waits
// for it.
Outcome run_arranged(const TempDir& t, const std::string& input, const std::function<void()>& arrange);

// `words` run as user and group `uid`, from a copy of the program (the last
// word) in t.root(), which that user can reach although the build may live
// under a private home. Only root may change user.
std::vector<std::string> as_user(const TempDir& t, std::vector<std::string> words, unsigned uid);

// Waits until something stands under `p`, at most `timeout_ms`; false if
// nothing came.
bool wait_for_entry(const fs::path& p, int timeout_ms);

// Starts `words` as start() does, and kills it with SIGKILL `delay_ms` after
// its first rename (.1.in) has appeared, or after 10 s if none does.
void kill_after_first_rename(const TempDir& t, const std::string& input,
                             const std::vector<std::string>& words, int delay_ms);

// Everything a pseudo-terminal's `master` shows until the program on it has
// ended, or until nothing comes for 10 s.
std::string read_to_end(int master);
// Waits up to `ms` for the child `pid` to end; true once it has, and is
// reaped, with its wait status in `status` where one is given.
bool reaped_within(int pid, int ms, int* status = nullptr);
// Waits for `pid`, the program on terminal `master`, and closes the
// terminal; its wait status. After 10 s the terminal is closed first, which
// hangs up on a program still waiting for keys.
int end_on_terminal(int pid, int master);

using Files = std::map<std::string, std::string>;

void write_files(const fs::path& dir, const Files& files);
// Every entry of `dir`; folders show as "<dir>".
Files read_folder(const fs::path& dir);
std::string read_file(const fs::path& p);

// Whether `name` is one the program gives the temporary file that a new
// .info is written to: ".info.", 8 hex digits, ".tmp".
bool summary_leftover(std::string_view name);

// A dry run's stderr (CP949) as the real run words it: the one note that a
// dry run says in the conditional, a changed count in .info, in the past.
std::string as_the_real_run_says(std::string dry_err);

// What .info holds for `n`, with '\n' line ends.
std::string summary(long long n);
// `text` with the line ends of a text file on the platform under test, which
// are also those of its stdout and stderr when they go to a file or a pipe.
std::string text_file(std::string text);
// `files` as they look on disk there: .info is a text file.
Files on_disk(Files files);

}  // namespace rt
