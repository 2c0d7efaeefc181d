/*
 * Replaces a file's content through a temporary file beside it: write, fsync, close, rename over
 * the target, then flush the folder. The target's content is untouched until the rename, and a
 * failure after the temporary file was opened removes that file again. The temporary name depends
 * on the target path alone, so two saves of one path must not overlap; target_path_of supplies the
 * lane key that keeps them apart in the router.
 */
#include "commands/file_operations.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "logging.h"

namespace tv {

namespace {

constexpr std::string_view area = "ATOMIC_WRITE - ";

void debug(std::string_view emoji, const std::string& text) {
  log_debug(target::file_operations, std::string(emoji) + " " + std::string(area) + text);
}

void info(std::string_view emoji, const std::string& text) {
  log_info(target::file_operations, std::string(emoji) + " " + std::string(area) + text);
}

void error(const std::string& text) {
  log_error(target::file_operations, "❌ " + std::string(area) + text);
}

Status fail(const std::string& text) {
  error(text);
  return Status::failure(text);
}

// The path without its last component; none for an empty path or a bare root. A bare file
// name has the empty path as its parent.
std::optional<std::string> parent_directory(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  const size_t slash = path.rfind('/');
  // POSIX stat refuses an empty path, so atomic_write turns a bare file name away instead of
  // writing into the working directory.
  if (slash == std::string_view::npos) return std::string();
  // For "/docs/a.json" the slash is at 5 and the parent is "/docs". For "/a.json" it is at 0,
  // which leaves nothing, and the root is returned below.
  std::string_view parent = path.substr(0, slash);
  while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? std::string("/") : std::string(parent);
}

// Every byte, repeating partial and interrupted writes; a write that takes nothing fails.
std::optional<std::string> write_all(int fd, std::string_view data, const SaveCalls& calls) {
  while (!data.empty()) {
    const ssize_t written = calls.write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // Trying again after a write of zero bytes could loop forever.
    if (written == 0) return std::string("failed to write whole buffer");
    data.remove_prefix(static_cast<size_t>(written));
  }
  return std::nullopt;
}

// The rename is only durable once the folder's entry is on the device. The document already
// holds the new content, so a failure here is reported but does not fail the save.
void flush_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The error code is saved before close, which may overwrite errno.
  const int failed = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
  if (fd >= 0) ::close(fd);
  if (failed != 0)
    log_warn(target::file_operations,
             "⚠️ " + std::string(area) + "Unable to flush folder " + folder + ": " + os_error(failed));
}

void log_final_statistics(const std::string& file_path, std::string_view content) {
  debug("📊", "Final statistics:");
  struct stat info {};
  if (::stat(file_path.c_str(), &info) != 0) {
    log_debug(target::file_operations, "   ⚠️ Unable to read final file metadata: " + os_error(errno));
    return;
  }
  log_debug(target::file_operations, "   📏 Final size: " + std::to_string(info.st_size) + " bytes");
  // Compares the sizes only; the content is not read back.
  if (static_cast<std::uintmax_t>(info.st_size) == content.size())
    log_debug(target::file_operations, "   ✅ Integrity: Size matches written content");
}

}  // namespace

std::string os_error(int code) {
  // Created once, on first use, and kept for the whole run. With it the message text does not
  // follow the user's locale.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return std::string(::strerror_l(code, c_locale)) + " (os error " + std::to_string(code) + ")";
}

// Runs as the lane function before the handler has checked the arguments, so it must cope with any
// JSON. A missing or non-text path gives the empty lane, and the handler's own read of the
// argument then reports the error.
std::string target_path_of(const CommandRequest& request) {
  const auto& args = request.args;
  if (args.is_object() && args.contains("filePath") && args["filePath"].is_string())
    return args["filePath"].get<std::string>();
  return {};
}

void remove_temporary_file(const std::string& path) {
  struct stat info {};
  // Looks at the entry itself, not at what a link points to; when nothing can be found there,
  // there is nothing to clean up.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (::unlink(path.c_str()) != 0) {
    log_error(target::file_operations,
              "⚠️ " + std::string(area) + "Failed to clean up temporary file " + path + ": " + os_error(errno));
    return;
  }
  debug("🧹", "Temporary file cleaned up: " + path);
}

Status atomic_write(const std::string& file_path, std::string_view content, const SaveCalls& calls) {
  info("💾", "Starting atomic write");
  debug("📁", "Target file: " + file_path);
  debug("📏", "Content size: " + std::to_string(content.size()) + " bytes");

  const auto parent = parent_directory(file_path);
  if (!parent) return fail("Unable to determine parent directory of target file");
  struct stat parent_info {};
  if (::stat(parent->c_str(), &parent_info) != 0) return fail("Parent directory does not exist: " + *parent);

  // In the target's own folder, because rename cannot move a file across file systems.
  const std::string temporary = file_path + ".tmp";
  debug("🔄", "Temporary file: " + temporary);

  debug("📝", "Step 1/3: Creating temporary file");
  // O_TRUNC empties a leftover of an interrupted save, and O_NOFOLLOW makes the open fail when the
  // temporary name is a symbolic link, so the write cannot land in another file.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return fail("Unable to create temporary file " + temporary + ": " + os_error(errno));
  debug("✅", "Temporary file created successfully");

  debug("📝", "Step 2/3: Writing content");
  // The new file takes the document's permission bits; a fresh one keeps the umask's.
  struct stat target_info {};
  std::optional<std::string> write_error;
  // The mask strips the file type: a mode of 0100640 becomes 0640. When the stat fails, the
  // document counts as new and the mode from open stands.
  if (::stat(file_path.c_str(), &target_info) == 0 && S_ISREG(target_info.st_mode) &&
      ::fchmod(fd, target_info.st_mode & 07777) != 0)
    write_error = os_error(errno);
  if (!write_error) write_error = write_all(fd, content, calls);
  // The content must reach the device before the rename; otherwise a crash could leave the
  // document's name on an incomplete file.
  if (!write_error && calls.fsync(fd) != 0) write_error = os_error(errno);
  if (write_error) {
    const Status failed = fail("Unable to write to temporary file: " + *write_error);
    remove_temporary_file(temporary);
    calls.close(fd);
    return failed;
  }
  // Some file systems report a failed write only at close, so the rename has to wait for this
  // result.
  if (calls.close(fd) != 0) {
    // The failure text is built before the cleanup, whose system calls may change errno.
    const Status failed = fail("Unable to write to temporary file: " + os_error(errno));
    remove_temporary_file(temporary);
    return failed;
  }
  info("✅", "Content written and synchronized successfully");

  debug("🔄", "Step 3/3: Atomic rename");
  // Replaces the target in one step: another program opening the path gets either the old file or
  // the new one, never a half-written mix.
  if (::rename(temporary.c_str(), file_path.c_str()) != 0) {
    const std::string text = "Atomic rename failed from " + temporary + " to " + file_path + ": " + os_error(errno);
    error(text);
    error("Target file remained unchanged");
    remove_temporary_file(temporary);
    return Status::failure(text);
  }
  flush_folder(*parent);
  info("✅", "Atomic rename successful");
  info("🎉", "Atomic write completed successfully");
  log_final_statistics(file_path, content);
  return success();
}

}  // namespace tv
