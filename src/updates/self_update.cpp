/*
 * Replaces the running program's file with a downloaded one and can undo it. plan_replacement
 * decides whether a file is swapped in place or a versioned link is moved; later steps take that
 * plan. The download is written to a NewProgramFile, program_in_update turns it into the bare
 * program, and replace_program puts it in place while keeping a hidden way back. After that either
 * restore_previous_program or remove_previous_program ends the update. tidy_update_leftovers finds
 * the hidden files of an interrupted update by their names, so the name patterns must agree across
 * these functions.
 */
#include "updates/self_update.h"

#include <archive_entry.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "updates/archive_reader.h"

namespace tv {

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// The literal is split because E is a hexadecimal digit and would otherwise be read as part of the
// escape before it.
constexpr std::string_view elf_mark =
    "\x7f"
    "ELF"sv;
constexpr std::string_view gzip_mark = "\x1f\x8b"sv;
// The buffer a file is copied and read through.
constexpr std::size_t copy_buffer_size = 1 << 16;

std::string system_error(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// So that a rename survives a crash of the machine.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Flushing is best effort: the rename has already happened and stands without it.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The prefix of the hidden files an update leaves beside the program while it runs.
std::string hidden_prefix(const fs::path& program) {
  return "." + program.filename().string();
}

// The random part of a name made by mkstemp or mkdtemp.
std::string random_part(const fs::path& made) {
  const std::string name = made.filename().string();
  // The template ends in six X, which are exactly what gets replaced. Reusing them ties one
  // update's files together: ".tv.new-a1B2c3" goes with ".tv.previous-a1B2c3".
  return name.substr(name.size() - 6);
}

// The first `size` bytes of the file, fewer when it is shorter.
std::string first_bytes(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  // pread leaves the file position alone. A read error gives an empty text, which then matches no
  // mark.
  const ssize_t read = ::pread(fd, bytes.data(), size, 0);
  bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return bytes;
}

// The one regular file of the .tar.gz that is an ELF program, streamed into a new file; each other
// member is skipped as soon as its first bytes show it is not the program.
Expected<NewProgramFile> program_in_tarball(int fd, const ReplacementPlan& plan) {
  using Found = Expected<NewProgramFile>;
  // Writing the download left the position at its end, and libarchive reads from the current
  // position.
  if (::lseek(fd, 0, SEEK_SET) != 0) return Found::failure(system_error("the download cannot be read", errno));
  ArchiveReader reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  const auto failed = [&reader] { return Found::failure(archive_error(reader.get())); };
  if (archive_read_open_fd(reader.get(), fd, copy_buffer_size) != ARCHIVE_OK) return failed();
  std::optional<NewProgramFile> program;
  for (;;) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK) return failed();
    // A hard link entry can look like a regular file, so it is ruled out separately.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) continue;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    // Owns the file being unpacked: a return in the middle of the member destroys it and so
    // removes the partial file.
    std::optional<NewProgramFile> member;
    for (int read; (read = archive_read_data_block(reader.get(), &block, &size, &offset)) != ARCHIVE_EOF;) {
      if (read != ARCHIVE_OK) return failed();
      const std::string_view bytes(static_cast<const char*>(block), size);
      if (!member) {
        // A program's mark is in its first block; anything else is skipped unread.
        if (offset != 0 || !bytes.starts_with(elf_mark)) break;
        // The walk goes on to the archive's end to find this case. The first program's file is
        // removed when this returns.
        if (program) return Found::failure("the archive holds more than one program");
        auto created = NewProgramFile::create(plan);
        if (!created) return Found::failure(created.error());
        member.emplace(std::move(created.value()));
      }
      if (Status written = member->write(bytes); !written) return Found::failure(written.error());
    }
    // An empty member yields no block and so no program.
    if (member) program.emplace(std::move(*member));
  }
  if (!program) return Found::failure("binary for the current target not found in the archive");
  return std::move(*program);
}

// The name with the running version in it replaced by the next one; none when it carries none.
std::optional<std::string> with_version_replaced(const std::string& name, std::string_view running,
                                                 std::string_view next) {
  // An empty version would be found at position 0 and the next one put in front of the name.
  if (running.empty()) return std::nullopt;
  const std::size_t at = name.find(running);
  if (at == std::string::npos) return std::nullopt;
  // Only the first occurrence changes: "tv-1.2.0" with 1.2.0 and 1.3.0 gives "tv-1.3.0".
  return name.substr(0, at) + std::string(next) + name.substr(at + running.size());
}

std::optional<std::string> why_not_writable(const fs::path& path, const char* what, bool follow) {
  struct stat status {};
  // When following, a link is judged by what it points to; otherwise by itself.
  if ((follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
    return system_error(std::string(what) + " " + path.string(), errno);
  // Ownership is required even where group or other permissions would allow writing.
  if (status.st_uid != ::geteuid()) return std::string(what) + " " + path.string() + " belongs to another user";
  // The mode bit too: root may write where the owner marked a copy read-only.
  if ((status.st_mode & S_IWUSR) == 0 || (follow && ::access(path.c_str(), W_OK) != 0))
    return std::string(what) + " " + path.string() + " is not writable";
  return std::nullopt;
}

}  // namespace

// With no link text in the plan, one file is replaced in place; with one, a link is moved to a new
// file. If /opt/tv links to "tv-1.2.0" and 1.3.0 arrives, the plan names /opt/tv as the program,
// /opt/tv-1.3.0 as the file and "tv-1.3.0" as the link text.
ReplacementPlan plan_replacement(const fs::path& program, std::string_view running_version,
                                 std::string_view new_version) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(program, error))) return {program, program, std::nullopt};
  const fs::path text = fs::read_symlink(program, error);
  // A relative link text counts from the link's own folder, not from the current directory.
  const fs::path target = text.is_absolute() ? text : program.parent_path() / text;
  const auto renamed = with_version_replaced(target.filename().string(), running_version, new_version);
  // A link to an unversioned name (or a chain of links): the file at its end is replaced.
  if (!renamed || fs::is_symlink(fs::symlink_status(target, error)))
    return {fs::canonical(program, error), fs::canonical(program, error), std::nullopt};
  // The new text keeps the old one's folder part, so a relative link stays relative.
  return {program, target.parent_path() / *renamed, (text.parent_path() / *renamed).string()};
}

// Finds the link through which the program was started, which the system's own path no longer
// shows. The first argument is whatever the starter passed, so it is used only if it leads to the
// running file; otherwise own_file is the answer.
fs::path program_as_started(const std::string& first_argument, const std::string& search_path,
                            const fs::path& own_file) {
  std::vector<fs::path> candidates;
  if (first_argument.find('/') != std::string::npos) {
    // A name with a slash is not searched for. It is resolved against the current directory, so
    // this must run before that changes.
    candidates.push_back(fs::absolute(first_argument));
  } else if (!first_argument.empty()) {
    // The comparison includes the end so that an empty last element counts: "/usr/bin:" gives
    // "/usr/bin" and then the current directory, as an empty element means.
    for (std::size_t start = 0; start <= search_path.size();) {
      const std::size_t end = std::min(search_path.find(':', start), search_path.size());
      const std::string folder = search_path.substr(start, end - start);
      candidates.push_back(fs::path(folder.empty() ? "." : folder) / first_argument);
      start = end + 1;
    }
  }
  std::error_code error;
  for (const auto& candidate : candidates) {
    // The first candidate that exists decides; later ones are not tried, even if it proves to be
    // another program.
    if (!fs::exists(candidate, error)) continue;
    // The normalizing works on the text alone, so the link in the path is kept and not resolved.
    if (fs::is_symlink(fs::symlink_status(candidate, error)) && fs::equivalent(candidate, own_file, error))
      return fs::absolute(candidate).lexically_normal();
    return own_file;
  }
  return own_file;
}

std::optional<std::string> why_program_is_not_replaceable(const ReplacementPlan& plan) {
  if (auto reason = why_not_writable(plan.program, "the program file", true)) return reason;
  // Creating, renaming and deleting files changes the folder, so a writable program file is not
  // enough.
  if (auto reason = why_not_writable(plan.program.parent_path(), "its folder", true)) return reason;
  // A moved link may point into another folder, where the new version's file is created.
  if (plan.file.parent_path() != plan.program.parent_path())
    if (auto reason = why_not_writable(plan.file.parent_path(), "the folder", true)) return reason;
  return std::nullopt;
}

// The file is made in the folder of its final place, because rename works only within one file
// system.
Expected<NewProgramFile> NewProgramFile::create(const ReplacementPlan& plan) {
  std::string name = (plan.file.parent_path() / (hidden_prefix(plan.program) + ".new-XXXXXX")).string();
  // mkstemp writes the real name into the string and creates the file for its owner only; finish
  // sets the final mode.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Expected<NewProgramFile>::failure(system_error("the new program cannot be created", errno));
  return NewProgramFile(name, fd);
}

NewProgramFile::NewProgramFile(NewProgramFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), kept_(other.kept_) {
  // The emptied object must neither close the descriptor nor delete the file, both of which now
  // belong to the new one.
  other.fd_ = -1;
  other.kept_ = true;
}

// Deletes the file unless it was kept, so each early return cleans up after itself.
NewProgramFile::~NewProgramFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!kept_) ::unlink(path_.c_str());
}

// Appends at the descriptor's position and repeats until all bytes are taken. After an error part
// of them may be in the file.
Status NewProgramFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Status::failure(system_error("the new program cannot be written", errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return success();
}

// Ends the writing; the descriptor is closed afterwards whatever the outcome. The mode is set
// before the flush so that it is covered by it, and the first error is the one reported.
Status NewProgramFile::finish(unsigned int mode) {
  Status done = success();
  if (::fchmod(fd_, mode) != 0) done = Status::failure(system_error("the new program's mode cannot be set", errno));
  if (done && ::fsync(fd_) != 0) done = Status::failure(system_error("the new program cannot be flushed", errno));
  if (::close(fd_) != 0 && done) done = Status::failure(system_error("the new program cannot be written", errno));
  // Reset even when close failed, so that the destructor does not close a number that may already
  // belong to another file.
  fd_ = -1;
  return done;
}

// Takes the download over. A bare program is handed back as it is; for a tarball a new file is
// answered, and the download's file is deleted as this returns.
Expected<NewProgramFile> program_in_update(NewProgramFile download, const ReplacementPlan& plan) {
  const std::string mark = first_bytes(download.fd(), elf_mark.size());
  if (mark.starts_with(elf_mark)) return download;
  if (mark.starts_with(gzip_mark)) return program_in_tarball(download.fd(), plan);
  return Expected<NewProgramFile>::failure("invalid updater binary format");
}

// Finishes and flushes the new file before any name changes, then keeps the old program or link,
// then renames. A failure on the way leaves the old version under its name.
Expected<ProgramReplacement> replace_program(const ReplacementPlan& plan, NewProgramFile program) {
  using Replaced = Expected<ProgramReplacement>;
  struct stat old {};
  // The old file's permission bits are carried over, so the new one stays executable.
  if (::stat(plan.program.c_str(), &old) != 0)
    return Replaced::failure(system_error("the program cannot be read", errno));
  if (Status finished = program.finish(old.st_mode & 07777); !finished) return Replaced::failure(finished.error());
  const fs::path folder = plan.program.parent_path();
  // Kept in the program's own folder, the only one where tidy_update_leftovers looks for it.
  const fs::path previous = folder / (hidden_prefix(plan.program) + ".previous-" + random_part(program.path()));
  if (!plan.link_text) {
    // A second hard link keeps the old file's content without copying, and the program's name does
    // not go missing for a moment. The rename then swaps the new file in as one step.
    if (::link(plan.file.c_str(), previous.c_str()) != 0)
      return Replaced::failure(system_error("the previous program cannot be kept", errno));
    if (::rename(program.path().c_str(), plan.file.c_str()) != 0) {
      // Saved first, since unlink may change errno.
      const int error = errno;
      ::unlink(previous.c_str());
      return Replaced::failure(system_error("the program cannot be replaced", error));
    }
    // The file is in its final place, so the destructor no longer has to delete it.
    program.keep();
    sync_folder(folder);
    return ProgramReplacement{plan, previous};
  }
  // A moved link: the new version's file under its own name, then the link, each in one step.
  std::error_code error;
  // Here the way back is a copy of the link, not of the program; the old version's own file is
  // left where it is. A relative text still works, as the copy lies in the same folder.
  const fs::path old_text = fs::read_symlink(plan.program, error);
  const fs::path moved = folder / (hidden_prefix(plan.program) + ".link-" + random_part(program.path()));
  if (error || ::symlink(old_text.c_str(), previous.c_str()) != 0)
    return Replaced::failure(system_error("the previous link cannot be kept", error ? error.value() : errno));
  // The error code comes in as an argument because the unlinks may overwrite errno. Removing a
  // name that was not made yet does no harm.
  const auto fail = [&](const std::string& what, int code) {
    ::unlink(moved.c_str());
    ::unlink(previous.c_str());
    return Replaced::failure(system_error(what, code));
  };
  if (::symlink(plan.link_text->c_str(), moved.c_str()) != 0) return fail("the new link cannot be made", errno);
  // The file gets its name before the link moves, so the link does not point at a missing file.
  if (::rename(program.path().c_str(), plan.file.c_str()) != 0) return fail("the new version cannot be named", errno);
  program.keep();
  // Flushed before the link moves, so that a crash does not keep the moved link but lose the
  // file's name.
  sync_folder(plan.file.parent_path());
  // rename replaces the link itself and does not follow it. The old link serves until this moment.
  if (::rename(moved.c_str(), plan.program.c_str()) != 0) {
    const int code = errno;
    ::unlink(plan.file.c_str());
    // The new file was already marked as kept, so it had to be deleted by hand just above.
    return fail("the link cannot be moved", code);
  }
  sync_folder(folder);
  return ProgramReplacement{plan, previous};
}

// Works once: the rename uses up the kept copy. It must run before remove_previous_program, which
// deletes that copy.
Status restore_previous_program(const ProgramReplacement& replacement) {
  const ReplacementPlan& plan = replacement.plan;
  // With a link plan the kept item is a link and goes back to the link's name; otherwise it is the
  // program file itself.
  const fs::path& back = plan.link_text ? plan.program : plan.file;
  if (::rename(replacement.previous.c_str(), back.c_str()) != 0)
    return Status::failure(system_error("the previous program cannot be put back", errno));
  // The new version's own file goes with the link that named it.
  if (plan.link_text) ::unlink(plan.file.c_str());
  sync_folder(back.parent_path());
  return success();
}

// After this there is no way back through restore_previous_program. With a link plan only the kept
// link goes; the old version's file stays.
void remove_previous_program(const ProgramReplacement& replacement) {
  ::unlink(replacement.previous.c_str());
}

// Tests that a 64-bit ELF header is there and that both tables it names end within the file. The
// section table usually lies near the end, so a file cut short tends to fail. The contents
// themselves are not checked.
bool is_whole_program(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  Elf64_Ehdr header{};
  // A file shorter than the header gives a short read and so counts as not whole.
  const bool read = ::fstat(fd, &status) == 0 && ::pread(fd, &header, sizeof header, 0) == sizeof header;
  ::close(fd);
  if (!read || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const auto table_end = [](std::uint64_t offset, std::uint64_t count, std::uint64_t entry) {
    // A table at offset 64 with 13 entries of 56 bytes ends at 64 + 728 = 792, so the file needs
    // at least 792 bytes.
    return offset + count * entry;
  };
  return table_end(header.e_phoff, header.e_phnum, header.e_phentsize) <= size &&
         table_end(header.e_shoff, header.e_shnum, header.e_shentsize) <= size;
}

// Deletes by name pattern, so it must not run while an update is under way: it would take that
// update's files. The answer lists what was done, one text for each action that succeeded.
std::vector<std::string> tidy_update_leftovers(const ReplacementPlan& plan) {
  const fs::path& program = plan.program;
  const std::string hidden = hidden_prefix(program);
  std::vector<fs::path> folders{program.parent_path()};
  // New files lie beside the plan's file, links and kept copies beside the program; the second
  // folder is added only if it differs.
  if (plan.file.parent_path() != program.parent_path()) folders.push_back(plan.file.parent_path());
  std::error_code error;
  std::vector<std::string> done;
  std::vector<fs::path> previous;
  for (const auto& folder : folders) {
    // A folder that cannot be opened gives an empty walk.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(hidden + ".new-") || name.starts_with(hidden + ".link-")) {
        if (::unlink(entry.path().c_str()) == 0) done.push_back("removed " + entry.path().string());
      } else if (folder == program.parent_path() && name.starts_with(hidden + ".previous-")) {
        // Only collected here, since one of them may still be needed to repair the program.
        previous.push_back(entry.path());
      }
    }
  }
  // Without a kept copy there is nothing to restore from, so the program is not examined.
  if (previous.empty()) return done;
  // The newest copy is the program that ran last.
  std::sort(previous.begin(), previous.end(), [](const fs::path& a, const fs::path& b) {
    struct stat first {
    }, second{};
    ::lstat(a.c_str(), &first);
    ::lstat(b.c_str(), &second);
    // Nanoseconds decide within the same second. The times are those of the entry itself, so a
    // kept link is not judged by its target; an entry that cannot be read has time zero and sorts
    // first.
    return first.st_mtim.tv_sec < second.st_mtim.tv_sec ||
           (first.st_mtim.tv_sec == second.st_mtim.tv_sec && first.st_mtim.tv_nsec < second.st_mtim.tv_nsec);
  });
  // Opening follows links, so a link whose target is missing also counts as broken and is replaced
  // by the newest copy.
  if (!is_whole_program(program) && ::rename(previous.back().c_str(), program.c_str()) == 0) {
    done.push_back("restored " + program.string() + " from " + previous.back().string());
    // Its name is gone after the rename, so it leaves the list of copies to delete.
    previous.pop_back();
  }
  for (const auto& copy : previous)
    if (::unlink(copy.c_str()) == 0) done.push_back("removed " + copy.string());
  return done;
}

}  // namespace tv
