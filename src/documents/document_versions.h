#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "support/expected.h"

namespace tv {

// What tells one version of a file from another without reading it: which file the name leads to
// (a new version renamed into place is another file), its size and its modification time.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified_ns = 0;
  bool operator==(const FileVersion&) const = default;
};

// The version at `path` now (links followed, as the saves follow them); none when nothing is there.
std::optional<FileVersion> file_version(const std::string& path);

// The reason a save is refused when another program changed the document; the page knows it by it.
inline constexpr const char* changed_elsewhere_reason =
    "the file was changed by another program since this window read or saved it";

// Each document's version as this program last read or wrote it, so that a save never replaces a
// version it has not seen. Safe to use from any thread.
class DocumentVersions {
 public:
  // The version read or written; none forgets the path, whose next save is not checked.
  void note(const std::string& path, std::optional<FileVersion> version);
  // Fails with `changed_elsewhere_reason` when the file at `path` is not the version last noted
  // (changed, replaced or removed); a path never noted passes.
  Status check(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, FileVersion> versions_;
};

}  // namespace tv
