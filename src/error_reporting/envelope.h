#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "error_reporting/dsn.h"

namespace tv {

// The envelope of one event: its header line, the item's header line and the event, each ending in
// a line feed.
std::string event_envelope(const nlohmann::json& event, const Dsn& dsn, std::chrono::system_clock::time_point sent_at);

}  // namespace tv
