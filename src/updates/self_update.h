#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/expected.h"

namespace tv {

// The Linux form of an update: the new program itself, which replaces the running one's file.

// The new program in a verified download: the executable itself (an ELF file), or the one ELF file
// in a .tar.gz; anything else fails with the reason.
Expected<std::string> program_in_update(std::string_view bytes);

// Why `program` cannot be replaced by this user, or nothing when it can: the file and its folder
// must belong to the user and be writable, also by their mode (not a package manager's or root's
// copy, nor a read-only folder).
std::optional<std::string> why_program_is_not_replaceable(const std::filesystem::path& program);

// The replaced program and the copy of the previous one beside it, kept until the new one started.
struct ProgramReplacement {
  std::filesystem::path program;
  std::filesystem::path previous;
};

// Writes `bytes` beside `program` (same file system, the old file's mode, flushed to disk), keeps
// the old file as a hidden copy and renames the new one over the program in one step. On failure
// nothing has changed and no file is left behind.
Expected<ProgramReplacement> replace_program(const std::filesystem::path& program, std::string_view bytes);

// Puts the previous program back in one step.
Status restore_previous_program(const ProgramReplacement& replacement);

// Removes the copy of the previous program, once the new one has started.
void remove_previous_program(const ProgramReplacement& replacement);

}  // namespace tv
