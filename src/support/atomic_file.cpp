/*
 * Replaces a file by filling a temporary file beside it and renaming that over the target. The
 * steps run as create, write, flush, close, rename and sync_folder; they share the descriptor and
 * the created and renamed flags, from which the destructor works out what is left to close or
 * delete. A rename onto a symbolic link replaces the link itself, so a caller that wants to keep
 * the link passes the path through link_target first.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace tv {

std::optional<std::string> parent_directory(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  // Repeated slashes go too: "/a//b/" is trimmed to "/a//b", cut to "/a/" and gives "/a", while
  // "/b" leaves nothing here and gives "/".
  std::string_view parent = path.substr(0, slash);
  while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? std::string("/") : std::string(parent);
}

Expected<std::string> link_target(const std::string& path) {
  std::string current = path;
  // The kernel's own bound on links followed in one lookup.
  for (int followed = 0; followed < 40; ++followed) {
    struct stat info {};
    // A path that lstat cannot read counts as final, which is how a link to a missing file yields
    // that file's name.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // Some links, such as those under /proc, report a size of 0, so 255 bytes are allowed for
    // instead.
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return Expected<std::string>::failure(std::strerror(errno));
    target.resize(static_cast<size_t>(length));
    // A relative target counts from the link's own folder: "/a/link" pointing to "b" continues as
    // "/a/b".
    if (!target.starts_with('/')) {
      const auto folder = parent_directory(current);
      if (folder && !folder->empty()) target = (*folder == "/" ? "/" : *folder + "/") + target;
    }
    current = std::move(target);
  }
  return Expected<std::string>::failure(std::strerror(ELOOP));
}

FileReplacement::FileReplacement(std::string target, ReplacementOptions options)
    : target_(std::move(target)), options_(std::move(options)) {
  temporary_ = target_ + (options_.temporary_name == TemporaryName::fixed ? ".tmp" : ".tmp-XXXXXX");
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) options_.calls.close(fd_);
  if (created_ && !renamed_) options_.remove_temporary(temporary_);
  // Released last, so that the lock still covers the removal of the temporary file.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

Status FileReplacement::system_failure(int code) const {
  return Status::failure(options_.describe(code));
}

Status FileReplacement::create() {
  if (options_.temporary_name == TemporaryName::unique) {
    // mkostemp writes the chosen name into `temporary_`, so the later rename and removal use the
    // real path.
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) return system_failure(errno);
    created_ = true;
    return success();
  }
  return create_locked();
}

Status FileReplacement::create_locked() {
  // Another writer may hold the file, or have renamed it over its target (or removed it) while
  // this one waited for the lock: only a locked file that is still the one at the temporary path
  // is ours to empty.
  for (;;) {
    // Opened without O_TRUNC, because a writer that holds the lock may still be filling this file.
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return system_failure(errno);
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      // Saved first, since close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return system_failure(error);
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::lstat(temporary_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      // flock belongs to the open file description, which the duplicate shares, so closing `fd_`
      // alone does not unlock it.
      lock_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (lock_fd_ < 0 || ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return system_failure(error);
      }
      fd_ = fd;
      created_ = true;
      return success();
    }
    ::close(fd);
  }
}

Status FileReplacement::write(std::string_view content) {
  struct stat target_info {};
  // The mask drops the file type and keeps the mode bits; fchmod applies them regardless of the
  // umask. Without a target, the mode from creation stays.
  if (::stat(target_.c_str(), &target_info) == 0 && S_ISREG(target_info.st_mode) &&
      ::fchmod(fd_, target_info.st_mode & 07777) != 0)
    return system_failure(errno);
  while (!content.empty()) {
    const ssize_t written = options_.calls.write(fd_, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    // A zero count would leave `content` unchanged and repeat the loop without end.
    if (written == 0) return Status::failure("failed to write whole buffer");
    content.remove_prefix(static_cast<size_t>(written));
  }
  return success();
}

Status FileReplacement::flush() {
  if (options_.calls.fsync(fd_) != 0) return system_failure(errno);
  return success();
}

Status FileReplacement::close() {
  // The descriptor is gone whatever close answers.
  const int result = options_.calls.close(fd_);
  // Cleared before the result is checked, so that the destructor never closes a number that may
  // since belong to another file.
  fd_ = -1;
  if (result != 0) return system_failure(errno);
  return success();
}

Status FileReplacement::rename() {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return system_failure(errno);
  // The temporary path no longer names this file, so the destructor must leave alone whatever
  // another writer creates there.
  renamed_ = true;
  return success();
}

Status FileReplacement::sync_folder() {
  const std::string folder = parent_directory(target_).value_or("");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_failure(errno);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) return system_failure(error);
  return success();
}

}  // namespace tv
