#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tv {

// Sends a named event to every listener of every window; nothing waits for later listeners.
// The payload keeps its members in the order they were added.
using EmitEvent = std::function<void(const std::string& event, const nlohmann::ordered_json& payload)>;

}  // namespace tv
