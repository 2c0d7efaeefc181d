#pragma once

#include <string>
#include <string_view>

#include "bridge/command_args.h"
#include "support/atomic_file.h"
#include "support/expected.h"

namespace tv {

// Replaces `document_path` with `content` through "<document_path>.tmp" and one rename, so that the
// document holds at every moment either its old or its whole new content; writers in other
// processes take turns on the temporary file. A link is followed: the file it names is replaced and
// the link stays. Keeps the document's permission bits. On failure the document is as it was, and
// the error text says which step failed.
Status atomic_write(const std::string& document_path, std::string_view content, const SaveCalls& calls = {});

// Deletes the temporary file of a failed save, if there is one; logs the outcome, never fails.
void remove_temporary_file(const std::string& path);

// The system's text for an error code, in English, then " (os error N)".
std::string os_error(int code);

// The path a request writes to: saves of one path run one after another.
std::string target_path_of(const CommandRequest& request);

}  // namespace tv
