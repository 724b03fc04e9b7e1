// POSIX: the no-replace rename. It is the kernel's own where there is one,
// and otherwise link and unlink, then a check and a plain rename where hard
// links are refused too.
#include <sys/stat.h>

#include <cerrno>

#include "sys_folder.h"
#include "sys_posix.h"

namespace renumber {
namespace sys {

using posix::calls;
using posix::failure;

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// `to` exists already. If it is `from` under a second name, a rename was cut
// in two between its link and its unlink (or an NFS server answered a link
// it had already made): finishing it means dropping the old name.
Result finish_or_refuse(const char* from, const char* to) {
  struct stat a, b;
  if (calls.lstat(from, &a) == 0 && calls.lstat(to, &b) == 0 && same_file(a, b) && !S_ISDIR(a.st_mode)) {
    if (calls.unlink(from) != 0) return failure(errno);
    return {};
  }
  return failure(EEXIST);
}

// Filesystems without hard links (FAT answers EPERM) leave only a check
// followed by a plain rename; something could slip in between the two.
Result check_then_rename(const char* from, const char* to) {
  struct stat st;
  if (calls.lstat(from, &st) != 0) return failure(errno);
  if (calls.lstat(to, &st) == 0) return finish_or_refuse(from, to);
  if (errno != ENOENT) return failure(errno);
  if (calls.rename(from, to) != 0) return failure(errno);
  return {};
}

// link() refuses an existing target, which makes link + unlink a no-replace
// rename wherever the kernel's own is missing or not understood (NFS, many
// FUSE mounts). Only a filesystem without hard links at all leads on to the
// check and the plain rename: a link refused for this file alone (the
// kernel's protection, an immutable or append-only source, too many links)
// is reported, and the file keeps its name.
Result link_then_unlink(const char* from, const char* to) {
  struct stat source;
  if (calls.lstat(from, &source) != 0) return failure(errno);
  // A name that may not leave the folder would leave the file under both.
  Result refused = posix::looks::unlink_refused(source);
  if (!refused.ok()) return refused;
  if (calls.link(from, to) != 0) {
    int err = errno;
    if (err == EEXIST) return finish_or_refuse(from, to);
    if (err == EPERM && (posix::looks::link_protected(from) || posix::looks::locked(from)))
      return failure(err);
    if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS)
      return check_then_rename(from, to);
    return failure(err);
  }
  if (calls.unlink(from) != 0) {
    Result r = failure(errno);
    if (r.fail == Fail::missing) {
      // Another run met the link and dropped the old name: it finished this
      // rename if the file lost just that name, and so has the names it had
      // before the link. Otherwise the other run gave it a name of its own,
      // which it keeps; and what stands under `to` that is not the file
      // (made there since, perhaps with the freed inode number) is not this
      // run's to remove.
      struct stat now;
      if (calls.lstat(to, &now) != 0 || !same_file(source, now) || now.st_size != source.st_size ||
          now.st_mtime != source.st_mtime)
        return r;
      // A count above the names the file had before means that another
      // name stands beside this run's; any other count leaves this run's
      // name as perhaps the last one, which is never removed.
      if (posix::looks::links_now(to, now.st_nlink) <= source.st_nlink) return {};
    }
    // The file must not end up under both names.
    if (calls.unlink(to) != 0) r.both_names = true;
    return r;
  }
  return {};
}

}  // namespace

Result rename_noreplace(const char* from, const char* to) {
  if (!calls.rename_exclusive) return link_then_unlink(from, to);
  if (calls.rename_exclusive(from, to) == 0) return {};
  int err = errno;
  if (err == EEXIST) return finish_or_refuse(from, to);
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP)
    return link_then_unlink(from, to);
  return failure(err);
}

}  // namespace sys
}  // namespace renumber
