#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.h"

namespace tv {

// The Linux form of an update: the new program itself, which replaces the running one's file.

// Where an update puts the new program. A program that is a link to a file whose name carries the
// running version (installed/tavelin -> apps/tavelin-0.1.39) gets the new version's file beside
// that one (apps/tavelin-0.1.40) and the link moved to it; any other program is replaced under its
// own name (a link's target, when the program is a link).
struct ReplacementPlan {
  // The program as the user starts it.
  std::filesystem::path program;
  // The file the new program is renamed to.
  std::filesystem::path file;
  // For a moved link: the link's new text.
  std::optional<std::string> link_text;
};

ReplacementPlan plan_replacement(const std::filesystem::path& program, std::string_view running_version,
                                 std::string_view new_version);

// The program the user started: the link the program was started by (its first argument, looked
// up in `search_path` when it has no slash) when that names the same file as `own_file`;
// `own_file` itself otherwise.
std::filesystem::path program_as_started(const std::string& first_argument, const std::string& search_path,
                                         const std::filesystem::path& own_file);

// Why the plan cannot be carried out by this user, or nothing when it can: the program file and
// each folder written must belong to the user and be writable, also by their mode (not a package
// manager's or root's copy, nor a read-only folder).
std::optional<std::string> why_program_is_not_replaceable(const ReplacementPlan& plan);

// A hidden file being written beside the plan's file (on the same file system, so that it is
// renamed in one step), removed again unless it is taken by `replace_program`.
class NewProgramFile {
 public:
  static Expected<NewProgramFile> create(const ReplacementPlan& plan);
  NewProgramFile(NewProgramFile&& other) noexcept;
  NewProgramFile& operator=(NewProgramFile&&) = delete;
  ~NewProgramFile();

  Status write(std::string_view bytes);
  const std::filesystem::path& path() const { return path_; }
  // Open for reading and writing, at the end of what was written.
  int fd() const { return fd_; }
  // Gives the file `mode`, flushes it to disk and closes it.
  Status finish(unsigned int mode);
  // From now on the file is no longer removed.
  void keep() { kept_ = true; }

 private:
  NewProgramFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
  bool kept_ = false;
};

// The new program in a verified download: the file itself when it is an ELF program, or the one
// ELF file of a .tar.gz, streamed into a new file of its own; anything else fails with the reason.
Expected<NewProgramFile> program_in_update(NewProgramFile download, const ReplacementPlan& plan);

// The replaced program and the copy of the previous one (or of the previous link) beside it, kept
// until the new one started.
struct ProgramReplacement {
  ReplacementPlan plan;
  std::filesystem::path previous;
};

// Gives the new file the old program's mode, flushes it, keeps the old program (or link) as a
// hidden copy and renames the new one into place in one step. On failure nothing has changed and
// no file is left behind.
Expected<ProgramReplacement> replace_program(const ReplacementPlan& plan, NewProgramFile program);

// Puts the previous program back in one step.
Status restore_previous_program(const ProgramReplacement& replacement);

// Removes the copy of the previous program, once the new one has started.
void remove_previous_program(const ProgramReplacement& replacement);

// Whether the file is a whole ELF program: its header, and the tables it points to, lie in it.
bool is_whole_program(const std::filesystem::path& file);

// What an interrupted update left beside the program (its hidden new and previous files): the new
// ones are removed; the previous one is put back when the program is not a whole program, and
// removed otherwise. Answers one line per file handled.
std::vector<std::string> tidy_update_leftovers(const ReplacementPlan& plan);

}  // namespace tv
