#include "documents/file_system.h"

#include <QFile>

#include "documents/document_text.h"

namespace tv {

namespace {

Answer read_text_file(const CommandRequest& request) {
  auto path = read_path(request, "path");
  if (!path) return Answer::failure(path.error());
  auto bytes = read_utf8_file(path.value());
  if (!bytes) return Answer::failure(bytes.error());
  std::string text = bytes.value().bytes.toStdString();
  // A byte order mark is no part of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return nlohmann::json(std::move(text));
}

Answer write_text_file(const CommandRequest& request) {
  auto path = read_path(request, "path");
  if (!path) return Answer::failure(path.error());
  auto contents = read_text(request, "contents");
  if (!contents) return Answer::failure(contents.error());
  QFile file(QString::fromStdString(path.value()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return Answer::failure("failed to write " + path.value() + ": " + file.errorString().toStdString());
  const auto& text = contents.value();
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.flush())
    return Answer::failure("failed to write " + path.value() + ": " + file.errorString().toStdString());
  file.close();
  if (file.error() != QFileDevice::NoError)
    return Answer::failure("failed to write " + path.value() + ": " + file.errorString().toStdString());
  return nlohmann::json(nullptr);
}

}  // namespace

void install_file_system_service(CommandRouter& router) {
  router.add_service_command("plugin:fs|read_text_file", RunsOn::Worker, read_text_file);
  router.add_service_command("plugin:fs|write_text_file", RunsOn::Worker, write_text_file);
}

}  // namespace tv
