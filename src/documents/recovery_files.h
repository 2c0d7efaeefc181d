#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bridge/command_router.h"

namespace tv {

// A document's text that could not be saved, kept in a file of its own.
struct RecoveryFile {
  std::string document;
  std::string file;
  bool operator==(const RecoveryFile&) const = default;
};

// Writes each unsaved text (by document path) to a new file in `folder`, named by `now` and not by
// the document, and adds the files to the folder's list for the next start. Answers the files
// written; a text that cannot be written is logged and left out.
std::vector<RecoveryFile> keep_in_recovery_files(const std::map<std::string, std::string>& texts,
                                                 const std::filesystem::path& folder,
                                                 std::chrono::system_clock::time_point now);

// The files that earlier runs kept and no start has named yet; the list is emptied as it is read.
std::vector<RecoveryFile> take_recovery_list(const std::filesystem::path& folder);

// `take_recovery_files`: the page's one call at its start, answering [{document, file}] of
// `take_recovery_list`.
void install_recovery_list(CommandRouter& router, std::filesystem::path folder);

}  // namespace tv
