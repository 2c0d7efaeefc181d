#pragma once

#include <archive.h>

#include <memory>
#include <string>

namespace tv {

struct ArchiveCloser {
  void operator()(archive* reader) const { archive_read_free(reader); }
};

// A libarchive reader that frees itself.
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

// The reader's last error in words, or a plain one where libarchive has none.
inline std::string archive_error(archive* reader) {
  const char* text = archive_error_string(reader);
  return text ? text : "the archive cannot be read";
}

}  // namespace tv
