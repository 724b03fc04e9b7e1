/*
 * Starts the program under test in a throwaway folder and collects what it did, so that tests can
 * compare status, output and files. The usual path is start(), which forks and wires stdin, stdout
 * and stderr to files in a TempDir, then finish(), which reaps the child and reads those files
 * back. The run helpers chain the two around the shared word list `command`. Separate helpers poll
 * for files, drive a pseudo-terminal, and turn expected text into the bytes of the platform under
 * test, which depends on the Wine flag.
 */
#include "harness.h"

#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "names.h"

namespace rt {

std::vector<std::string> command;

namespace {
bool wine_run = false;
}

std::string skip_tag(Skip why) {
  switch (why) {
    case Skip::root:
      return "[root] ";
    case Skip::wine:
      return "[wine] ";
    case Skip::windows:
      return "[windows] ";
    case Skip::mount:
      return "[mount] ";
    case Skip::tool:
      return "[tool] ";
  }
  // Reached only by a value outside the enum. With no default label, a compiler can warn when a
  // new Skip lacks its case.
  return "[?] ";
}

bool under_wine() { return wine_run; }
void set_under_wine(bool wine) { wine_run = wine; }

std::string cp949(std::string_view utf8) {
  iconv_t cd = iconv_open("CP949", "UTF-8");
  // iconv_open's failure value is (iconv_t)-1 by definition.
  const auto failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (cd == failed) throw std::runtime_error("iconv_open CP949");
  // Room enough for any text: ASCII stays one byte, and a Hangul syllable shrinks from three bytes
  // to two.
  std::string in(utf8), out(in.size() * 2 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv: not CP949 text");
  // iconv leaves in `ol` the bytes it did not use. Two syllables are 6 bytes in, 16 reserved and
  // 12 left over, so 4 are kept.
  out.resize(out.size() - ol);
  return out;
}

// Each locale is looked up once and its answer kept, failure included, as "-". The pointer
// returned stays good because map entries do not move and are never erased here.
const char* locale_path(const std::string& locale) {
  static std::map<std::string, std::string> made;
  static TempDir folder;
  auto it = made.find(locale);
  if (it == made.end()) {
    std::string path;
    if (locale_t l = newlocale(LC_ALL_MASK, locale.c_str(), nullptr)) {
      freelocale(l);
    } else {
      // ko_KR.UTF-8 from the source ko_KR and the charmap UTF-8.
      const std::size_t dot = locale.find('.');
      const std::string dir = folder.root().string();
      const std::string command = "localedef -i '" + locale.substr(0, dot) + "' -f '" +
                                  locale.substr(dot + 1) + "' '" + dir + "/" + locale + "' >/dev/null 2>&1";
      // A name without a dot never reaches localedef: npos + 1 wraps to 0, so the substr above
      // does not throw, and the && stops before system().
      path = dot != std::string::npos && std::system(command.c_str()) == 0 ? dir : "-";
    }
    it = made.emplace(locale, path).first;
  }
  return it->second == "-" ? nullptr : it->second.c_str();
}

TempDir::TempDir(const fs::path& parent) {
  std::string tmpl = (parent / "renumber-test.XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in `tmpl` itself, so root_ can be set only
  // afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  root_ = tmpl;
  fs::create_directory(work());
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken permissions off a folder. They are given back as the walk meets it,
  // before it steps inside, so that remove_all can empty it.
  for (auto& e : fs::recursive_directory_iterator(root_, ec))
    if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

// argv points into the strings of `words`, which must therefore live until execvp.
void exec_words(std::vector<std::string> words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only if execvp failed; 127 is what a shell reports for a command not found. _exit
  // keeps the child from flushing buffers and running exit handlers copied from the test process.
  _exit(127);
}

int start(const TempDir& t, const std::string& input, const std::vector<std::string>& words,
          const std::function<void()>& arrange) {
  const fs::path in = t.root() / "stdin", out = t.root() / "stdout", err = t.root() / "stderr";
  // The unnamed stream closes at the end of this statement, so the whole input is on disk before
  // the fork.
  std::ofstream(in, std::ios::binary) << input;
  pid_t pid = fork();
  if (pid == 0) {
    int i = open(in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0 || chdir(t.work().c_str()) != 0) _exit(126);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    close(i);
    close(o);
    close(e);
    setenv("LC_ALL", kLocale, 1);
    // A shell's LANGUAGE=en_US:en would make the Korean cases English.
    unsetenv("LANGUAGE");
    // Comes last, so that it can override anything set above, as run() does with LC_ALL.
    if (arrange) arrange();
    exec_words(words);
  }
  return pid;
}

Outcome finish(const TempDir& t, int pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  Outcome r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  // Read only after waitpid, when the child can write no more.
  r.out = read_file(t.root() / "stdout");
  r.err = read_file(t.root() / "stderr");
  return r;
}

Outcome run(const TempDir& t, const std::string& input, const std::vector<std::string>& args,
            const char* locale) {
  std::vector<std::string> words = command;
  words.insert(words.end(), args.begin(), args.end());
  return finish(t, start(t, input, words, [locale] { setenv("LC_ALL", locale, 1); }));
}

bool wait_for_entry(const fs::path& p, int timeout_ms) {
  for (int waited_us = 0; waited_us < timeout_ms * 1000; waited_us += 200) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as an entry too.
    if (fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec) return true;
    usleep(200);
  }
  return false;
}

std::vector<std::string> as_user(const TempDir& t, std::vector<std::string> words, unsigned uid) {
  const fs::path bin = t.root() / "renumber";
  fs::copy_file(words.back(), bin, fs::copy_options::overwrite_existing);
  fs::permissions(bin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  // mkdtemp makes the folder for its owner alone; without this the other user could not reach the
  // copy.
  fs::permissions(t.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  words.back() = bin.string();
  const std::string id = std::to_string(uid);
  words.insert(words.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
  return words;
}

void kill_after_first_rename(const TempDir& t, const std::string& input,
                             const std::vector<std::string>& words, int delay_ms) {
  int pid = start(t, input, words);
  wait_for_entry(t.work() / renumber::target_name(1, renumber::Kind::in).c_str(), 10000);
  usleep(static_cast<useconds_t>(delay_ms) * 1000);
  // The child is not reaped until finish(), so its pid cannot have passed to another process even
  // if it ended early.
  kill(pid, SIGKILL);
  finish(t, pid);
}

std::string read_to_end(int master) {
  std::string raw;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The 10 s start again with each chunk, so they limit silence and not the whole run.
    if (poll(&p, 1, 10000) <= 0) return raw;
    char buf[512];
    ssize_t k = read(master, buf, sizeof buf);
    if (k <= 0) return raw;  // EIO once the terminal's last user has gone
    raw.append(buf, static_cast<std::size_t>(k));
  }
}

bool reaped_within(int pid, int ms, int* status) {
  // The first check comes before any sleep, so `ms` = 0 still asks once.
  for (int waited = 0; waited <= ms; waited += 10) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    usleep(10000);
  }
  return false;
}

int end_on_terminal(int pid, int master) {
  int st = 0;
  // A program still waiting for keys after 10 s is hung up on, so that the
  // test fails on its status rather than waiting for ever.
  const bool ended = reaped_within(pid, 10000, &st);
  // Must come before the blocking waitpid, which could otherwise wait for ever on a program that
  // reads keys. A child already reaped is not waited for again.
  close(master);
  if (!ended) waitpid(pid, &st, 0);
  return st;
}

Outcome run_arranged(const TempDir& t, const std::string& input, const std::function<void()>& arrange) {
  return finish(t, start(t, input, command, arrange));
}

void write_files(const fs::path& dir, const Files& files) {
  // The map is sorted, so a folder "a" is made before a file "a/b" in it.
  for (auto& [name, content] : files) {
    if (content == "<dir>")
      fs::create_directory(dir / name);
    else
      std::ofstream(dir / name, std::ios::binary) << content;
  }
}

// Looks one level deep: what a subfolder holds does not show.
Files read_folder(const fs::path& dir) {
  Files f;
  for (auto& e : fs::directory_iterator(dir))
    f[e.path().filename().string()] = e.is_directory() ? "<dir>" : read_file(e.path());
  return f;
}

// A file that is missing or cannot be opened reads as "", the same as an empty one.
std::string read_file(const fs::path& p) {
  std::ifstream s(p, std::ios::binary);
  std::ostringstream b;
  b << s.rdbuf();
  return b.str();
}

bool summary_leftover(std::string_view name) {
  const std::string_view head = ".info.", tail = ".tmp";
  // The length, 6 + 8 + 4 = 18, is tested first, so that the later substr calls stay in range.
  if (name.size() != head.size() + 8 + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(head.size() + 8) != tail)
    return false;
  return name.substr(head.size(), 8).find_first_not_of(renumber::kHexDigits) == std::string_view::npos;
}

std::string as_the_real_run_says(std::string dry_err) {
  const std::string would = cp949("파일 수가 바뀔 것입니다"), did = cp949("파일 수가 바뀌었습니다");
  // The search resumes where the replacement begins; this ends because the new wording does not
  // contain the old.
  for (std::size_t at = dry_err.find(would); at != std::string::npos; at = dry_err.find(would, at))
    dry_err.replace(at, would.size(), did);
  return dry_err;
}

std::string summary(long long n) { return std::to_string(n) + "\n2000\n"; }

// Under Wine "6\n2000\n" becomes "6\r\n2000\r\n". Apply it once only, as a second pass would
// double each '\r'.
std::string text_file(std::string text) {
  if (!under_wine()) return text;
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

Files on_disk(Files files) {
  auto info = files.find(".info");
  if (info != files.end()) info->second = text_file(info->second);
  return files;
}

}  // namespace rt
