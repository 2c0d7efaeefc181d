#include "updates/self_update.h"

#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "updates/archive_reader.h"

namespace tv {

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr std::string_view elf_mark =
    "\x7f"
    "ELF"sv;
constexpr std::string_view gzip_mark = "\x1f\x8b"sv;

std::string system_error(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The one regular file of a .tar.gz that is an ELF program; read into memory, never extracted.
Expected<std::string> program_in_tarball(std::string_view bytes) {
  using Found = Expected<std::string>;
  ArchiveReader reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  const auto failed = [&reader] { return Found::failure(archive_error(reader.get())); };
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return failed();
  std::optional<std::string> program;
  for (;;) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK) return failed();
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) continue;
    std::string content;
    char buffer[65536];
    for (la_ssize_t read; (read = archive_read_data(reader.get(), buffer, sizeof buffer)) != 0;) {
      if (read < 0) return failed();
      content.append(buffer, static_cast<std::size_t>(read));
    }
    if (!content.starts_with(elf_mark)) continue;
    if (program) return Found::failure("the archive holds more than one program");
    program = std::move(content);
  }
  if (!program) return Found::failure("binary for the current target not found in the archive");
  return *program;
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Status::failure(system_error("the new program cannot be written", errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return success();
}

// So that a rename survives a crash of the machine.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Expected<std::string> program_in_update(std::string_view bytes) {
  if (bytes.starts_with(elf_mark)) return std::string(bytes);
  if (bytes.starts_with(gzip_mark)) return program_in_tarball(bytes);
  return Expected<std::string>::failure("invalid updater binary format");
}

std::optional<std::string> why_program_is_not_replaceable(const fs::path& program) {
  const uid_t user = ::geteuid();
  for (const auto& [path, what] : {std::pair{program, "the program file"}, {program.parent_path(), "its folder"}}) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return system_error(std::string(what) + " " + path.string(), errno);
    if (status.st_uid != user) return std::string(what) + " " + path.string() + " belongs to another user";
    // The mode bit too: root may write where the owner marked a copy read-only.
    if ((status.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)
      return std::string(what) + " " + path.string() + " is not writable";
  }
  return std::nullopt;
}

Expected<ProgramReplacement> replace_program(const fs::path& program, std::string_view bytes) {
  using Replaced = Expected<ProgramReplacement>;
  struct stat old {};
  if (::stat(program.c_str(), &old) != 0) return Replaced::failure(system_error("the program cannot be read", errno));
  const fs::path folder = program.parent_path();
  const std::string hidden = "." + program.filename().string();
  std::string fresh = (folder / (hidden + ".new-XXXXXX")).string();
  const int fd = ::mkstemp(fresh.data());
  if (fd < 0) return Replaced::failure(system_error("the new program cannot be created", errno));
  const auto fail = [&](const std::string& reason) {
    ::unlink(fresh.c_str());
    return Replaced::failure(reason);
  };
  Status written = write_all(fd, bytes);
  if (written && ::fchmod(fd, old.st_mode & 07777) != 0)
    written = Status::failure(system_error("the new program's mode cannot be set", errno));
  if (written && ::fsync(fd) != 0) written = Status::failure(system_error("the new program cannot be flushed", errno));
  if (::close(fd) != 0 && written) written = Status::failure(system_error("the new program cannot be written", errno));
  if (!written) return fail(written.error());
  // The random part of the new file's name, which this process created exclusively.
  const fs::path previous = folder / (hidden + ".previous-" + fresh.substr(fresh.size() - 6));
  if (::link(program.c_str(), previous.c_str()) != 0)
    return fail(system_error("the previous program cannot be kept", errno));
  if (::rename(fresh.c_str(), program.c_str()) != 0) {
    const int error = errno;
    ::unlink(previous.c_str());
    return fail(system_error("the program cannot be replaced", error));
  }
  sync_folder(folder);
  return ProgramReplacement{program, previous};
}

Status restore_previous_program(const ProgramReplacement& replacement) {
  if (::rename(replacement.previous.c_str(), replacement.program.c_str()) != 0)
    return Status::failure(system_error("the previous program cannot be put back", errno));
  sync_folder(replacement.program.parent_path());
  return success();
}

void remove_previous_program(const ProgramReplacement& replacement) {
  ::unlink(replacement.previous.c_str());
}

}  // namespace tv
