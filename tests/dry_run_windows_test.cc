// The dry run foresees the real run of the Windows build: each folder state
// is made twice, in two identical folders, one run with -n and one for real,
// and both must end with the same status and the same stderr. The states
// are those Wine can make from the Linux side. Where a state means the same
// on Linux, it runs natively as well.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;
namespace fs = rt::fs;

// The entries of `dir` by name, symlinks as where they point.
Files entries(const fs::path& dir) {
  Files f;
  for (auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink())
      f[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      f[name] = "<dir>";
    else if (e.is_fifo())
      f[name] = "<fifo>";
    else
      f[name] = rt::read_file(e.path());
  }
  return f;
}

struct Row {
  const char* name;
  std::function<void(const fs::path& work)> make;
  const char* answers;
  bool native;  // whether the state means the same on Linux
  // What the real run under Wine answers.
  int status;
  std::string err;
  Files after;  // the real run's folder, but for .info where it is rewritten
};

const std::string kSummaryFailed = "renumber: .info: 요약 파일을 쓸 수 없습니다: ";

TEST(ProgramDryRunForeseesOnWindows, SameStatusAndStderrAsTheRealRun) {
  const Files source = {{"01-01.txt", "01-01.txt"}};
  const Files renamed = {{".1.in", "01-01.txt"}};
  auto with = [](Files f, const Files& more) {
    f.insert(more.begin(), more.end());
    return f;
  };
  const Row rows[] = {
      // A user's file under the name the summary was once written through
      // is neither in the way nor deleted, whatever it is.
      {"info_tmp_file",
       [](const fs::path& w) {
         rt::write_files(w, {{".info.tmp", "notes"}});
       },
       "1 1 1 1 1", false, 0, "", with(renamed, {{".info.tmp", "notes"}})},
      {"info_tmp_folder", [](const fs::path& w) { fs::create_directory(w / ".info.tmp"); }, "1 1 1 1 1",
       false, 0, "", with(renamed, {{".info.tmp", "<dir>"}})},
      {"info_tmp_dangling_symlink", [](const fs::path& w) { fs::create_symlink("nowhere", w / ".info.tmp"); },
       "1 1 1 1 1", false, 0, "", with(renamed, {{".info.tmp", "-> nowhere"}})},
      // A summary the user may not write is left alone.
      {"read_only_summary",
       [](const fs::path& w) {
         rt::write_files(w, {{".info", "9\n2000\n"}});
         fs::permissions(w / ".info", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "1 1 1 1 1", false, 1, kSummaryFailed + rt::kDenied + "\n", with(renamed, {{".info", "9\n2000\n"}})},
      // Wine cannot move a FIFO; a folder and a symlink move.
      {"fifo_source",
       [](const fs::path& w) {
         fs::remove(w / "01-01.txt");
         mkfifo((w / "01-01.txt").c_str(), 0644);
       },
       "1 1 1 1 1",
       true,
       1,
       "renumber: 01-01.txt -> .1.in: 일반 파일이 아닙니다\n",
       {{"01-01.txt", "<fifo>"}}},
      // A taken target is what the rename meets first, whatever the source.
      {"fifo_source_and_taken_target",
       [](const fs::path& w) {
         fs::remove(w / "01-01.txt");
         mkfifo((w / "01-01.txt").c_str(), 0644);
         rt::write_files(w, {{".1.in", "taken"}});
       },
       "1 1 1 1 1",
       true,
       1,
       "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n",
       {{"01-01.txt", "<fifo>"}, {".1.in", "taken"}}},
      {"folder_source",
       [](const fs::path& w) {
         fs::remove(w / "01-01.txt");
         fs::create_directory(w / "01-01.txt");
       },
       "1 1 1 1 1",
       true,
       0,
       "",
       {{".1.in", "<dir>"}}},
      {"symlink_source",
       [](const fs::path& w) {
         fs::remove(w / "01-01.txt");
         rt::write_files(w, {{"target", "target"}});
         fs::create_symlink("target", w / "01-01.txt");
       },
       // Wine shows the link as the file it points to, and moves that.
       "1 1 1 1 1",
       true,
       0,
       "",
       {{"01-01.txt", "-> target"}, {".1.in", "target"}}},
      // A folder that may not be written: nothing changes, and both runs
      // say why for each file and for the summary.
      {"folder_not_writable",
       [](const fs::path& w) {
         fs::permissions(w, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       "1 1 1 1 1", false, 1,
       "renumber: 01-01.txt -> .1.in: " + std::string(rt::kDenied) + "\n" + kSummaryFailed + rt::kDenied +
           "\n",
       source},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!rt::under_wine() && !row.native) continue;
    rt::TempDir dry, real;
    for (const rt::TempDir* t : {&dry, &real}) {
      rt::write_files(t->work(), source);
      row.make(t->work());
    }
    const Files before = entries(dry.work());
    const rt::Outcome looked = rt::run(dry, row.answers, {"-n"});
    const rt::Outcome done = rt::run(real, row.answers);
    EXPECT_EQ(looked.status, done.status);
    EXPECT_EQ(rt::as_the_real_run_says(looked.err), done.err);
    EXPECT_EQ(entries(dry.work()), before);
    if (!rt::under_wine()) continue;
    EXPECT_EQ(done.status, row.status);
    EXPECT_EQ(done.err, rt::cp949(rt::text_file(row.err)));
    Files after = entries(real.work());
    if (row.after.count(".info") == 0 && after.count(".info")) {
      EXPECT_EQ(after[".info"], rt::text_file(rt::summary(1)));
      after.erase(".info");
    }
    EXPECT_EQ(after, row.after);
  }
}

// A full disk refuses the summary, not the renames: the dry run foresees it
// for .info as the real run meets it. Each folder is a small tmpfs of its
// own, filled, so that the runs' output beside it still has room.
TEST(ProgramDryRunForeseesOnWindows, FullDiskRefusesTheSummary) {
  if (geteuid() != 0) RT_SKIP(root) << "mounting a small tmpfs needs root";
  const Files source = {{"01-01.txt", "01-01.txt"}, {".info", "old\n"}};
  rt::TempDir dry, real;
  struct Mounts {
    std::vector<fs::path> on;
    ~Mounts() {
      for (const fs::path& p : on) umount2(p.c_str(), MNT_DETACH);
    }
  } mounts;
  for (const rt::TempDir* t : {&dry, &real}) {
    if (mount("tmpfs", t->work().c_str(), "tmpfs", 0, "size=64k") != 0)
      RT_SKIP(mount) << "cannot mount a tmpfs: " << std::strerror(errno);
    mounts.on.push_back(t->work());
    rt::write_files(t->work(), source);
    std::ofstream f(t->work() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (f.write(block.data(), static_cast<std::streamsize>(block.size())) && f.flush()) {
    }
  }
  Files before = entries(dry.work());
  const rt::Outcome looked = rt::run(dry, "1 1 1 1 1", {"-nq"});
  const rt::Outcome done = rt::run(real, "1 1 1 1 1", {"-q"});
  const std::string err = rt::cp949(rt::text_file(kSummaryFailed + rt::kNoSpace + "\n"));
  EXPECT_EQ(looked.status, 1);
  EXPECT_EQ(looked.err, err);
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(done.err, err);
  EXPECT_EQ(entries(dry.work()), before);
  Files after = entries(real.work());
  after.erase("filler");
  EXPECT_EQ(after, Files({{".1.in", "01-01.txt"}, {".info", "old\n"}}));
}

// The words that start the program with `args` through the helper, which
// holds `files` open as `how` says ("hold": without FILE_SHARE_DELETE) until
// `ms` ms after the program's first output on stdout, or until it ends.
std::vector<std::string> holding(const char* files, const char* ms, std::vector<std::string> args,
                                 const char* how = "hold") {
  std::vector<std::string> words = rt::command;
  std::string exe = "Z:" + words.back();
  for (char& c : exe)
    if (c == '/') c = '\\';
  words.back() = std::getenv("RENUMBER_HELPER");
  words.insert(words.end(), {how, files, ms, exe});
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// A .info that another program holds open (an editor, a scanner) is waited
// for, as a held source is; one held for good is reported as held, by the
// dry run as by the real run, whether the holder shares deleting or not.
// One that holds no data access stands in the way of the move alone, which
// no look can foresee: only the real run meets it, and waits for it too.
TEST(ProgramDryRunForeseesOnWindows, SummaryHeldByAnotherProgram) {
  if (!rt::under_wine() || !std::getenv("RENUMBER_HELPER"))
    RT_SKIP(wine) << "needs Wine and the Windows-side helper (RENUMBER_HELPER)";
  const Files source = {{"01-01.txt", "01-01.txt"}, {".info", rt::text_file(rt::summary(9))}};
  const std::string held = kSummaryFailed + "다른 프로그램이 파일을 사용하고 있습니다\n";
  // A .info replaced says its count changed, 9 to 1; the dry run says it in the conditional.
  const std::string changed = "renumber: .info: 파일 수가 바뀌었습니다: 9 -> 1\n";
  const Files renamed = {{".1.in", "01-01.txt"}, {".info", rt::text_file(rt::summary(1))}};
  const Files kept = {{".1.in", "01-01.txt"}, {".info", rt::text_file(rt::summary(9))}};
  struct Row {
    const char* name;
    const char* how;
    const char* held_ms;
    // -q: with nothing on stdout, the helper holds .info until the end.
    std::vector<std::string> args;
    int dry_status, status;
    std::string dry_err, err;
    Files after;
  } rows[] = {
      {"for_a_moment", "hold", "300", {}, 0, 0, changed, changed, renamed},
      {"for_good", "hold", "600000", {"-q"}, 1, 1, held, held, kept},
      {"sharing_deleting_for_a_moment", "hold-sharing", "300", {}, 0, 0, changed, changed, renamed},
      {"sharing_deleting_for_good", "hold-sharing", "600000", {"-q"}, 1, 1, held, held, kept},
      {"without_data_access_for_a_moment", "hold-attributes", "300", {}, 0, 0, changed, changed, renamed},
      {"without_data_access_for_good", "hold-attributes", "600000", {"-q"}, 0, 1, changed, held, kept},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir dry, real;
    rt::write_files(dry.work(), source);
    rt::write_files(real.work(), source);
    std::vector<std::string> dry_args = row.args;
    dry_args.push_back("-n");
    const rt::Outcome looked =
        rt::finish(dry, rt::start(dry, "1 1 1 1 1", holding(".info", row.held_ms, dry_args, row.how)));
    const rt::Outcome done =
        rt::finish(real, rt::start(real, "1 1 1 1 1", holding(".info", row.held_ms, row.args, row.how)));
    EXPECT_EQ(looked.status, row.dry_status);
    EXPECT_EQ(rt::as_the_real_run_says(looked.err), rt::cp949(rt::text_file(row.dry_err)));
    EXPECT_EQ(done.status, row.status);
    EXPECT_EQ(done.err, rt::cp949(rt::text_file(row.err)));
    EXPECT_EQ(rt::read_folder(dry.work()), source);
    EXPECT_EQ(rt::read_folder(real.work()), row.after);
  }
}

// On a network drive the server decides each change on its own, past what
// the looks can see: every dry run there says so first, once, and else
// finds what it finds on a fixed drive; a real run says nothing of it.
TEST(ProgramDryRunForeseesOnWindows, SaysWhereANetworkDriveDecides) {
  const char* network = std::getenv("RENUMBER_NETWORK_DRIVE");
  if (!rt::under_wine() || !network)
    RT_SKIP(wine) << "needs Wine and its network drive (RENUMBER_NETWORK_DRIVE)";
  const std::string line = rt::kCannotSee;
  const Files source = {{"01-01.txt", "01-01.txt"}, {"01-02.txt", "01-02.txt"}};
  const std::vector<std::string> runs[] = {{"-n"}, {"-nq"}, {"-nu"}, {"-nuq"}, {}, {"-q"}};
  for (const std::vector<std::string>& args : runs) {
    const bool dry = !args.empty() && args[0].compare(0, 2, "-n") == 0;
    SCOPED_TRACE(args.empty() ? "real run" : args[0]);
    rt::TempDir fixed, remote(network);
    rt::write_files(fixed.work(), source);
    rt::write_files(remote.work(), source);
    const rt::Outcome there = rt::run(fixed, "1 2 1 1 2", args);
    const rt::Outcome here = rt::run(remote, "1 2 1 1 2", args);
    EXPECT_EQ(here.status, there.status);
    EXPECT_EQ(here.out, there.out);
    EXPECT_EQ(here.err, (dry ? rt::cp949(rt::text_file(line)) : "") + there.err);
    EXPECT_EQ(rt::read_folder(remote.work()), rt::read_folder(fixed.work()));
  }
}

}  // namespace
