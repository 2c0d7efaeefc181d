/*
 * Reads a document file and hands its text to the page by address: the command answers with a path
 * ending in a random token, and the bytes wait in the store until that token is presented. A file
 * can be read ahead on another thread, and read then takes over that result instead of opening the
 * file again. The store holds one waiting text and one read-ahead at a time, with its mutex
 * guarding both; the file reading itself happens outside the lock.
 */
#include "documents/document_text.h"

#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <cstdint>

#include "support/utf8.h"

namespace tv {

namespace {

constexpr const char* read_permission = "plugin:fs|read_text_file";

std::string random_token() {
  // Four 32-bit words give a token of 32 hex digits, highest digit first: the word 0x1F becomes
  // 0000001f.
  std::array<std::uint32_t, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  token.reserve(words.size() * 8);
  for (std::uint32_t word : words)
    for (int shift = 28; shift >= 0; shift -= 4) token.push_back(digits[(word >> shift) & 0xF]);
  return token;
}

}  // namespace

namespace {

// The file's bytes, with its version as it was before the read began.
Expected<Utf8File> read_file(const std::string& path) {
  using Result = Expected<Utf8File>;
  // Taken first on purpose: if another program writes during the read, the noted version is the
  // older one, and a later save sees the difference.
  auto version = file_version(path);
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return Result::failure("failed to read " + path + ": " + file.errorString().toStdString());
  QByteArray bytes = file.readAll();
  // readAll returns whatever it got, so a read that broke off shows only in the file's error
  // state.
  if (file.error() != QFileDevice::NoError)
    return Result::failure("failed to read " + path + ": " + file.errorString().toStdString());
  return Utf8File{std::move(bytes), false, version};
}

std::string_view view_of(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

Expected<Utf8File> read_utf8_file(const std::string& path) {
  auto read = read_file(path);
  if (!read || is_utf8(view_of(read.value().bytes))) return read;
  // One stray byte must not make a document unopenable; the page says what was replaced.
  read.value().bytes = QByteArray::fromStdString(utf8_lossy(view_of(read.value().bytes)));
  read.value().replaced = true;
  return read;
}

// Unlike read_utf8_file, leaves stray bytes inside the text as they are and only marks the result
// as replaced; just a sequence cut off at the very end is rewritten here.
Expected<Utf8File> read_document_file(const std::string& path) {
  auto read = read_file(path);
  if (!read) return read;
  QByteArray& bytes = read.value().bytes;
  const std::string_view view = view_of(bytes);
  if (is_utf8(view)) return read;
  read.value().replaced = true;
  // A sequence cut off at the end starts at one of the last three bytes, with a lead byte (no
  // continuation byte ever starts one); the decoder would hold it back for bytes that never come.
  for (std::size_t back = 1; back <= 3 && back <= view.size(); ++back) {
    const std::size_t at = view.size() - back;
    const auto byte = static_cast<unsigned char>(view[at]);
    // For the bytes 61 E2 82, the first pass skips 82 as a continuation byte and the second finds
    // the lead byte E2 at index 1. If the decoder reports an invalid step of length 2, it reaches
    // the end at 3, and both bytes give way to one replacement character.
    if ((byte & 0xC0) == 0x80) continue;
    const bool starts_one = byte >= 0xC2 && byte <= 0xF4;
    const Utf8Step step = decode_utf8(view, at);
    if (starts_one && !step.valid && at + step.length == view.size()) bytes.replace(at, back, "\xEF\xBF\xBD", 3);
    // Only the last sequence matters. The view must not be read after the replacement either, as
    // the buffer behind it may have changed.
    break;
  }
  return read;
}

DocumentTextStore::DocumentTextStore(std::chrono::steady_clock::duration lifetime, Clock now)
    : lifetime_(lifetime), now_(std::move(now)) {}

std::string DocumentTextStore::keep(QByteArray text) {
  std::string token = random_token();
  const auto expires = now_() + lifetime_;
  std::lock_guard lock(mutex_);
  // Overwrites a text that was not fetched yet, so its token stops working.
  kept_ = Kept{token, std::move(text), expires};
  return token;
}

std::optional<QByteArray> DocumentTextStore::take(std::string_view token) {
  std::lock_guard lock(mutex_);
  if (!kept_) return std::nullopt;
  // An expired text is dropped whatever token was given, which also frees its memory.
  if (now_() >= kept_->expires) {
    kept_.reset();
    return std::nullopt;
  }
  // A wrong token leaves the text in place for the right one.
  if (kept_->token != token) return std::nullopt;
  // Moved out and cleared under the same lock, so a token works only once.
  QByteArray text = std::move(kept_->text);
  kept_.reset();
  return text;
}

void DocumentTextStore::read_ahead(const std::string& path) {
  auto reading = std::async(std::launch::async, [path] { return read_document_file(path); }).share();
  std::lock_guard lock(mutex_);
  ahead_.emplace(path, std::move(reading));
}

void DocumentTextStore::refuse_not_text(const std::string& path) {
  std::lock_guard lock(mutex_);
  not_text_.insert(path);
}

Expected<Utf8File> DocumentTextStore::read(const std::string& path) {
  std::optional<std::shared_future<Expected<Utf8File>>> reading;
  {
    std::lock_guard lock(mutex_);
    if (not_text_.contains(path)) {
      ahead_.reset();
      return Expected<Utf8File>::failure("failed to read " + path + ": the file name is not UTF-8 text");
    }
    if (ahead_ && ahead_->first == path) reading = std::move(ahead_->second);
    // Dropped after one look, matching or not, so that a later open of the path reads the file as
    // it is then.
    ahead_.reset();
  }
  if (!reading) return read_document_file(path);
  // Waits for the reading thread if it is still busy, with the lock already released so that other
  // calls on the store can go on.
  return reading->get();
}

void install_document_open(CommandRouter& router, const Permissions& permissions,
                           std::shared_ptr<DocumentTextStore> texts, std::shared_ptr<DocumentVersions> versions) {
  // Decided once at installation, so the handler keeps no reference to the permissions.
  const bool allowed = permissions.allows(read_permission);
  router.add_command(
      "open_document_text", RunsOn::Worker, [allowed, texts, versions](const CommandRequest& request) -> Answer {
        if (!allowed) return Answer::failure(Permissions::refusal(read_permission));
        auto path = read_path(request, "path");
        if (!path) return Answer::failure(path.error());
        auto text = texts->read(path.value());
        if (!text) return Answer::failure(text.error());
        // Records which version the page is about to see, the one a later save is checked against.
        versions->note(path.value(), text.value().version);
        const bool replaced = text.value().replaced;
        std::string address = std::string(document_text_path) + texts->keep(std::move(text.value().bytes));
        if (replaced) address += replaced_bytes_mark;
        return nlohmann::json(std::move(address));
      });
}

}  // namespace tv
