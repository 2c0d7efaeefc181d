#include "single_instance/startup_arguments.h"

#include <filesystem>

#include "logging/debug_form.h"
#include "logging/logging.h"
#include "support/url.h"
#include "support/utf8.h"

namespace tv {

namespace {

std::string flag(bool value) {
  return value ? "true" : "false";
}

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

std::string quoted(const std::string& path) {
  return debug_quoted(path, DebugForm::Path);
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The last component that names an entry: empty pieces and "." do not; ".." names none; the
// server and share of a "\\server\share" path are its root.
std::optional<std::string_view> final_component(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_separator(path[i])) continue;
    pieces.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  std::size_t first = 0;
  if (path.starts_with("\\\\")) first = std::min<std::size_t>(pieces.size(), 4);
  std::optional<std::string_view> last;
  for (std::size_t i = first; i < pieces.size(); ++i)
    if (!pieces[i].empty() && pieces[i] != ".") last = pieces[i];
  if (!last || *last == "..") return std::nullopt;
  return last;
}

// File managers pass documents as "file:" URLs, whose text also ends in the extension: they are
// converted before the extension can take them as a path.
bool converts_first(const std::optional<Url>& url) {
  return url && url->scheme == "file";
}

}  // namespace

std::optional<std::string> path_extension(std::string_view path) {
  const auto name = final_component(path);
  if (!name) return std::nullopt;
  const auto dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name->substr(dot + 1));
}

bool has_document_extension(std::string_view path) {
  const auto extension = path_extension(path);
  if (!extension || extension->size() != 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower((*extension)[0]) == 't' && lower((*extension)[1]) == 'v' && lower((*extension)[2]) == 'l';
}

void handle_cli_args(const StartupDocument& startup, const std::vector<std::string>& raw_arguments) {
  // The records show arguments that are not UTF-8 with replacement characters; the paths keep the
  // bytes the system gave, so that the file they name is the one tested.
  std::vector<std::string> arguments;
  for (const auto& argument : raw_arguments) arguments.push_back(utf8_lossy(argument));

  log_debug(target::file_handler,
            "🖥️ FILE_HANDLER - Processing CLI arguments: " + std::to_string(arguments.size()) + " argument(s)");
  for (std::size_t i = 0; i < arguments.size(); ++i)
    log_debug(target::file_handler, "📋 FILE_HANDLER - Argument " + std::to_string(i) + ": " + arguments[i]);

  std::vector<std::string> candidates;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = raw_arguments[i];
    const std::string& shown = arguments[i];
    log_debug(target::file_handler, "🔍 FILE_HANDLER - Processing argument: " + shown);
    if (!argument.empty() && argument[0] == '-') {
      log_debug(target::file_handler, "⏭️ FILE_HANDLER - Argument ignored (flag): " + shown);
      continue;
    }
    const bool found = exists(argument);
    const bool document = has_document_extension(argument);
    log_debug(target::file_handler, "🔍 FILE_HANDLER - Path created: " + quoted(shown));
    log_debug(target::file_handler, "🔍 FILE_HANDLER - File exists: " + flag(found));
    log_debug(target::file_handler, "🔍 FILE_HANDLER - Ends with .tvl: " + flag(document));
    const auto url = parse_absolute_url(argument);
    if (found || (document && !converts_first(url))) {
      log_debug(target::file_handler, "✅ FILE_HANDLER - Adding as file path: " + quoted(shown));
      candidates.push_back(argument);
      continue;
    }
    if (!url) {
      log_debug(target::file_handler, "❌ FILE_HANDLER - Unrecognized argument: " + shown);
      continue;
    }
    const auto path = file_url_to_posix_path(argument);
    if (!path) {
      log_debug(target::file_handler, "❌ FILE_HANDLER - URL not convertible to path: " + shown);
      continue;
    }
    log_debug(target::file_handler, "✅ FILE_HANDLER - Adding from URL: " + quoted(utf8_lossy(*path)));
    candidates.push_back(*path);
  }
  if (candidates.empty()) return;
  log_info(target::file_handler,
           "📂 FILE_HANDLER - Processing " + std::to_string(candidates.size()) + " file(s) from CLI");
  handle_files(startup, candidates);
}

void handle_files(const StartupDocument& startup, const std::vector<std::string>& candidates) {
  log_debug(target::file_handler, "🎯 FILE_HANDLER - Processing " + std::to_string(candidates.size()) + " file(s)");
  for (const auto& candidate : candidates) {
    log_debug(target::file_handler, "📁 FILE_HANDLER - File received: " + quoted(utf8_lossy(candidate)));
    const auto extension = path_extension(candidate);
    log_debug(target::file_handler,
              "📁 FILE_HANDLER - Extension: " +
                  debug_option(extension ? std::optional(utf8_lossy(*extension)) : std::nullopt, DebugForm::Path));
    log_debug(target::file_handler, "📁 FILE_HANDLER - Exists: " + flag(exists(candidate)));
  }
  std::vector<std::string> documents;
  for (const auto& candidate : candidates) {
    const bool document = has_document_extension(candidate);
    log_debug(target::file_handler,
              "🔍 FILE_HANDLER - " + quoted(utf8_lossy(candidate)) + " is .tvl: " + flag(document));
    if (document) documents.push_back(candidate);
  }
  if (documents.empty()) {
    log_debug(target::file_handler, "❌ FILE_HANDLER - No .tvl file found in the list");
    return;
  }
  log_info(target::file_handler, "✅ FILE_HANDLER - " + std::to_string(documents.size()) + " .tvl file(s) found");
  // Stored and opened as an absolute path, so that the recent files name it from any folder.
  std::error_code error;
  std::string first = resolve_handed_over_path(documents.front(), std::filesystem::current_path(error).string());
  // The page takes paths as text: one whose bytes are not UTF-8 (its name or its folder's) is
  // handed on as its text and refused, since that text names another file or none.
  if (!is_utf8(first)) {
    first = utf8_lossy(first);
    if (startup.refuse_not_text_path) startup.refuse_not_text_path(first);
  }
  log_debug(target::file_handler, "💾 FILE_HANDLER - Storing file: " + first);
  if (startup.keep) startup.keep(first);
  log_debug(target::file_handler, "📡 FILE_HANDLER - Emitting file-opened event");
  if (startup.emit_event) startup.emit_event("file-opened", first);
  log_info(target::file_handler, "✅ FILE_HANDLER - Event emitted successfully");
}

std::string resolve_handed_over_path(const std::string& path, const std::string& working_directory) {
  if (working_directory.empty() || path.starts_with('/')) return path;
  if (const auto url = parse_absolute_url(path); url && !url->opaque_path) return path;
  return working_directory + (working_directory.ends_with('/') ? "" : "/") + path;
}

}  // namespace tv
