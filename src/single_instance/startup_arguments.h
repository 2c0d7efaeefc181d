#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/event_sender.h"

namespace tv {

// Where the start-up arguments' document goes.
struct StartupDocument {
  // Keeps the path as the start-up document until the interface takes it.
  std::function<void(const std::string& path)> keep;
  // Marks a path that stands for bytes that are not UTF-8 text, so that opening it is refused.
  std::function<void(const std::string& path)> refuse_not_text_path;
  // Announces the path to the page as "file-opened".
  EmitEvent emit_event;
};

// The extension of the path's final component ("\" and "/" both separate): none for a final ".."
// or a root alone, nor when the component's only "." is its first character.
std::optional<std::string> path_extension(std::string_view path);

// True when the final component's extension is "tvl", ASCII case ignored.
bool has_document_extension(std::string_view path);

// The start-up arguments, program path first: collects the candidate documents and hands them
// to `handle_files`.
void handle_cli_args(const StartupDocument& startup, const std::vector<std::string>& arguments);

// Keeps the first candidate with the document extension as the start-up file and announces it.
void handle_files(const StartupDocument& startup, const std::vector<std::string>& candidates);

// A path named by a second launch, relative to the folder that launch was started in; an absolute
// path, a URL, or any path when that folder is unknown (empty) stays as it is.
std::string resolve_handed_over_path(const std::string& path, const std::string& working_directory);

}  // namespace tv
