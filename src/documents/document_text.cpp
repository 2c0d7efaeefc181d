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

Expected<Utf8File> read_utf8_file(const std::string& path) {
  using Result = Expected<Utf8File>;
  auto version = file_version(path);
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return Result::failure("failed to read " + path + ": " + file.errorString().toStdString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return Result::failure("failed to read " + path + ": " + file.errorString().toStdString());
  const std::string_view read(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (is_utf8(read)) return Utf8File{std::move(bytes), false, version};
  // One stray byte must not make a document unopenable; the page says what was replaced.
  return Utf8File{QByteArray::fromStdString(utf8_lossy(read)), true, version};
}

DocumentTextStore::DocumentTextStore(std::chrono::steady_clock::duration lifetime, Clock now)
    : lifetime_(lifetime), now_(std::move(now)) {}

std::string DocumentTextStore::keep(QByteArray text) {
  std::string token = random_token();
  const auto expires = now_() + lifetime_;
  std::lock_guard lock(mutex_);
  kept_ = Kept{token, std::move(text), expires};
  return token;
}

std::optional<QByteArray> DocumentTextStore::take(std::string_view token) {
  std::lock_guard lock(mutex_);
  if (!kept_) return std::nullopt;
  if (now_() >= kept_->expires) {
    kept_.reset();
    return std::nullopt;
  }
  if (kept_->token != token) return std::nullopt;
  QByteArray text = std::move(kept_->text);
  kept_.reset();
  return text;
}

void DocumentTextStore::read_ahead(const std::string& path) {
  auto reading = std::async(std::launch::async, [path] { return read_utf8_file(path); }).share();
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
    ahead_.reset();
  }
  if (!reading) return read_utf8_file(path);
  return reading->get();
}

void install_document_open(CommandRouter& router, const Permissions& permissions,
                           std::shared_ptr<DocumentTextStore> texts, std::shared_ptr<DocumentVersions> versions) {
  const bool allowed = permissions.allows(read_permission);
  router.add_command(
      "open_document_text", RunsOn::Worker, [allowed, texts, versions](const CommandRequest& request) -> Answer {
        if (!allowed) return Answer::failure(Permissions::refusal(read_permission));
        auto path = read_path(request, "path");
        if (!path) return Answer::failure(path.error());
        auto text = texts->read(path.value());
        if (!text) return Answer::failure(text.error());
        versions->note(path.value(), text.value().version);
        const bool replaced = text.value().replaced;
        std::string address = std::string(document_text_path) + texts->keep(std::move(text.value().bytes));
        if (replaced) address += replaced_bytes_mark;
        return nlohmann::json(std::move(address));
      });
}

}  // namespace tv
