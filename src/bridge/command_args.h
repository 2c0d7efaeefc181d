#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/expected.h"

namespace tv {

// One request from the page: the command's name as sent and its arguments as parsed JSON.
struct CommandRequest {
  std::string name;
  nlohmann::json args;
  // The page sent raw bytes instead of a JSON object.
  bool bytes_payload = false;
  // When the host received it: a command's time limit counts from here, also while the request
  // waits behind others of its lane.
  std::chrono::steady_clock::time_point received = std::chrono::steady_clock::now();
};

// Readers of one argument by its key. A failure carries the whole rejection text.
Expected<std::string> read_text(const CommandRequest& request, const std::string& key);
// A text naming a file. One holding a NUL is refused: the system would cut the path there and
// reach another file.
Expected<std::string> read_path(const CommandRequest& request, const std::string& key);
Expected<std::optional<std::string>> read_optional_text(const CommandRequest& request, const std::string& key);
Expected<std::vector<std::uint8_t>> read_byte_list(const CommandRequest& request, const std::string& key);
Expected<std::uint32_t> read_u32(const CommandRequest& request, const std::string& key);
Expected<std::optional<bool>> read_optional_bool(const CommandRequest& request, const std::string& key);
// Any JSON value, null included; only a missing key is refused.
Expected<nlohmann::json> read_value(const CommandRequest& request, const std::string& key);

// How the JSON reader names a value it met: "integer `7`", "floating point `1.5`", "string \"x\"".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace tv
