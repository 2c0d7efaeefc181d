/*
 * Registers a worker command that reads a whole text file and answers it as one JSON string, or
 * fails with the error of the path check or of the read.
 */
#include "documents/file_system.h"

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

}  // namespace

void install_file_system_service(CommandRouter& router) {
  router.add_service_command("plugin:fs|read_text_file", RunsOn::Worker, read_text_file);
}

}  // namespace tv
