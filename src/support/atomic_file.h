#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/expected.h"

namespace tv {

// The calls of a replacement that can fail after the temporary file exists. Tests replace them to
// inject faults that a real disk gives only rarely.
struct SaveCalls {
  std::function<ssize_t(int fd, const void* data, size_t size)> write = ::write;
  std::function<int(int fd)> fsync = ::fsync;
  std::function<int(int fd)> close = ::close;
};

// How the temporary file beside the target is named and made.
enum class TemporaryName {
  // "<target>.tmp": a stale one is overwritten, a link in its place is refused, a new file gets
  // what the umask allows. The file is locked from before it is emptied until after the rename,
  // so that writers in other processes take turns on it.
  fixed,
  // "<target>.tmp-XXXXXX", a name no file has yet; a new file is the user's alone.
  unique,
};

struct ReplacementOptions {
  TemporaryName temporary_name = TemporaryName::unique;
  SaveCalls calls;
  // The text of a system error code.
  std::function<std::string(int code)> describe = [](int code) { return std::string(std::strerror(code)); };
  // Deletes the temporary file of a replacement that did not reach its rename.
  std::function<void(const std::string& path)> remove_temporary = [](const std::string& path) {
    ::unlink(path.c_str());
  };
};

// The file a path names: a symbolic link in the last component is followed (also one whose target
// does not exist yet), so that a replacement goes beside the file and the link stays.
Expected<std::string> link_target(const std::string& path);

// The path without its last component; none for an empty path or a bare root. A bare file
// name has the empty path as its parent.
std::optional<std::string> parent_directory(std::string_view path);

// Replaces a file so that it holds at every moment either its old or its whole new content: the
// new content goes to a temporary file beside it, is flushed to the device and renamed over it.
// The steps are called in order, each failing with the system's text for what went wrong, so each
// caller words its own errors. Until the rename has happened, the end of the replacement closes
// and removes the temporary file.
class FileReplacement {
 public:
  // Names the temporary file; touches nothing yet.
  FileReplacement(std::string target, ReplacementOptions options);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // With a unique name, the pattern until `create` has made the file.
  const std::string& temporary_path() const { return temporary_; }

  Status create();
  // Gives the temporary file the permission bits of the file it replaces, if that is a regular
  // file, then every byte of `content`, repeating partial and interrupted writes.
  Status write(std::string_view content);
  Status flush();
  Status close();
  Status rename();
  // The rename is only durable once the folder's entry is on the device.
  Status sync_folder();

 private:
  Status system_failure(int code) const;
  Status create_locked();

  const std::string target_;
  const ReplacementOptions options_;
  std::string temporary_;
  int fd_ = -1;
  // The same open file as `fd_`, kept until the end so that the lock outlives the close.
  int lock_fd_ = -1;
  bool created_ = false;
  bool renamed_ = false;
};

}  // namespace tv
