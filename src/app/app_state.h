#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace tv {

// The document named on the command line, waiting for the interface to take it.
struct AppState {
  std::mutex mutex;
  std::optional<std::string> startup_file;
};

}  // namespace tv
