#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <QByteArray>

#include "bridge/command_router.h"
#include "bridge/permissions.h"
#include "documents/document_versions.h"
#include "support/expected.h"

namespace tv {

// A text file's bytes, byte order mark included, and whether some of them are not UTF-8.
struct Utf8File {
  QByteArray bytes;
  bool replaced = false;
  // The file's version as it was before the read began: a change made during the read is seen as
  // one made later.
  std::optional<FileVersion> version;
};

// The file at `path` as UTF-8; a file that is UTF-8 comes as it is. A failure reads
// "failed to read <path>: <reason>".
Expected<Utf8File> read_utf8_file(const std::string& path);

// The file at `path` for a reader that decodes UTF-8 itself with the same replacements, as the
// page's request does: its bytes as they are, with `replaced` set where some are not UTF-8, but for
// a sequence cut off at the end, replaced here, since the page takes the text as whole once every
// byte has come, and its decoder would keep such a sequence back. Converting here as well cost a
// 100 MB file of random bytes 1.4 s before the page could refuse it at its first piece.
Expected<Utf8File> read_document_file(const std::string& path);

// Document texts read for the page, each kept under a one-time token until the page fetches it
// from the program's own scheme, so that the text never travels inside a bridge message. A text
// is handed out once; one not fetched within `lifetime`, or by the time the next one is kept, is
// dropped. Safe to use from any thread.
class DocumentTextStore {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds default_lifetime{60};

  explicit DocumentTextStore(std::chrono::steady_clock::duration lifetime = default_lifetime,
                             Clock now = std::chrono::steady_clock::now);

  // Keeps the text; answers its token: 128 random bits as 32 lower-case hex digits.
  std::string keep(QByteArray text);
  // The text kept under the token, which is used up; nothing for an unknown, used or expired one.
  std::optional<QByteArray> take(std::string_view token);

  // Starts reading the file at `path` (`read_document_file`) on a thread of its own, for the next
  // `read`, so that the page's first question is answered without waiting for the disk.
  void read_ahead(const std::string& path);
  // The file's bytes as `read_document_file` gives them. A read begun ahead of the same path is waited
  // for and used up; any other is dropped, so no read ahead is given twice or to another path.
  Expected<Utf8File> read(const std::string& path);
  // From now on `read` refuses the path: it is the text of a name whose bytes are not UTF-8 (each
  // bad sequence a U+FFFD), so it names another file or none.
  void refuse_not_text(const std::string& path);

 private:
  struct Kept {
    std::string token;
    QByteArray text;
    std::chrono::steady_clock::time_point expires;
  };
  std::chrono::steady_clock::duration lifetime_;
  Clock now_;
  std::mutex mutex_;
  std::optional<Kept> kept_;
  std::set<std::string> not_text_;
  // The path read ahead, and its read.
  std::optional<std::pair<std::string, std::shared_future<Expected<Utf8File>>>> ahead_;
};

// The path of the page's own scheme under which a kept text is fetched: this prefix, then the token.
inline constexpr std::string_view document_text_path = "/document-text/";
// Ends the address of a text whose file held bytes that are not UTF-8. A fragment, so that the
// fetch of the address is the same either way.
inline constexpr std::string_view replaced_bytes_mark = "#replaced-bytes";

// `open_document_text` {path}: reads the file on a worker as `plugin:fs|read_text_file` does,
// under the same permission, keeps its text and answers the page's address to fetch it from. The
// version read is noted in `versions`, which the saves check against.
void install_document_open(CommandRouter& router, const Permissions& permissions,
                           std::shared_ptr<DocumentTextStore> texts, std::shared_ptr<DocumentVersions> versions);

}  // namespace tv
