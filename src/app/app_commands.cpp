/*
 * Shows the window and hands over the start-up document, logging each step. The document's path
 * sits in shared state under a mutex: one function copies it and leaves it there, the other copies
 * it through the first and then clears it, so a second call finds nothing.
 */
#include "app/app_commands.h"

#include "logging/debug_form.h"
#include "logging/logging.h"

namespace tv {

Status show_window(WindowService& window) {
  log_debug(target::application, "🪟 APPLICATION - Showing and focusing window");
  // Showing comes first, and its failure ends the call before any focus is tried.
  if (Status shown = window.show(); !shown) {
    const std::string error = "Failed to show window: " + shown.error();
    log_error(target::application, "❌ APPLICATION - " + error);
    log_error(target::application, "❌ APPLICATION - Window might be in an invalid state or already destroyed");
    return Status::failure(error);
  }
  log_info(target::application, "✅ APPLICATION - Window made visible");
  // A failure here leaves the window visible, though the caller gets an error.
  if (Status focused = window.focus(); !focused) {
    const std::string error = "Failed to focus window: " + focused.error();
    log_error(target::application, "❌ APPLICATION - " + error);
    log_error(target::application, "❌ APPLICATION - Window manager might be blocking automatic focus");
    return Status::failure(error);
  }
  log_info(target::application, "✅ APPLICATION - Focus set on window");
  log_info(target::application, "🎯 APPLICATION - Window shown and focused successfully");
  return success();
}

std::optional<std::string> pending_startup_file(AppState& state) {
  // The return value is copied while the lock is held, so the caller keeps no reference into the
  // guarded state.
  std::lock_guard lock(state.mutex);
  return state.startup_file;
}

std::optional<std::string> get_startup_file(AppState& state) {
  log_debug(target::application, "🔍 APPLICATION - Retrieving startup file");
  // This call locks the mutex itself. Holding the lock around it would lock a non-recursive
  // std::mutex twice on one thread.
  const std::optional<std::string> pending = pending_startup_file(state);
  log_debug(target::application, "📄 APPLICATION - File found: " + debug_option(pending, DebugForm::Text));
  if (!pending) {
    log_debug(target::application, "ℹ️ APPLICATION - No startup file pending");
    return std::nullopt;
  }
  {
    std::lock_guard lock(state.mutex);
    state.startup_file.reset();
  }
  log_debug(target::application, "🗑️ APPLICATION - File removed from state after retrieval");
  log_info(target::application, "✅ APPLICATION - Startup file processed successfully");
  return pending;
}

}  // namespace tv
