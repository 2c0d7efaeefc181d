/*
 * Reduces a file to one comparable value with a single stat call and holds the last noted value
 * for each path string, so a save can be refused once the file is another.
 */
#include "documents/document_versions.h"

#include <sys/stat.h>

namespace tv {

std::optional<FileVersion> file_version(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileVersion{info.st_dev, info.st_ino, info.st_size,
                     static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void DocumentVersions::note(const std::string& path, std::optional<FileVersion> version) {
  std::lock_guard lock(mutex_);
  if (version)
    versions_.insert_or_assign(path, *version);
  else
    versions_.erase(path);
}

Status DocumentVersions::check(const std::string& path) const {
  std::optional<FileVersion> seen;
  {
    std::lock_guard lock(mutex_);
    const auto found = versions_.find(path);
    if (found == versions_.end()) return success();
    seen = found->second;
  }
  // The disk is asked after the lock is released, so a slow stat holds up no other thread. A file
  // that is gone gives none, which never equals `seen`.
  if (file_version(path) == seen) return success();
  return Status::failure(changed_elsewhere_reason);
}

}  // namespace tv
