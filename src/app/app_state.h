#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tv {

// The document named on the command line, waiting for the interface to take it.
struct AppState {
  std::mutex mutex;
  std::optional<std::string> startup_file;
};

// The update found by the last check that found one, waiting for its download.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<nlohmann::json> update;
};

}  // namespace tv
