#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "support/expected.h"

namespace tv {

// What `show_window` asks of the window it was called from.
class WindowService {
 public:
  virtual ~WindowService() = default;
  virtual Status show() = 0;
  virtual Status focus() = 0;
  // Asks the window system for the focus when the window is visible and not minimized; never
  // shows, raises or restores it.
  virtual void request_focus() = 0;
};

// Shows and focuses the window; fails with "Failed to show window: …" or "Failed to focus window: …".
Status show_window(WindowService& window);

// Takes the start-up document: the pending path once, then nothing.
std::optional<std::string> get_startup_file(AppState& state);
// The document named on the command line while it waits to be taken; it stays in place.
std::optional<std::string> pending_startup_file(AppState& state);

}  // namespace tv
