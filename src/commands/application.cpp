/*
 * Makes a window visible and then focuses it, logging both steps. The first failure ends the
 * sequence and is returned with the window's reason behind a prefix that names the step.
 */
#include "commands/application.h"

#include "logging.h"

namespace tv {

Status show_window(WindowService& window) {
  log_debug(target::application, "🪟 APPLICATION - Showing and focusing window");
  if (Status shown = window.show(); !shown) {
    const std::string error = "Failed to show window: " + shown.error();
    log_error(target::application, "❌ APPLICATION - " + error);
    log_error(target::application, "❌ APPLICATION - Window might be in an invalid state or already destroyed");
    return Status::failure(error);
  }
  log_info(target::application, "✅ APPLICATION - Window made visible");
  // Asked only once the window is shown. A failure here leaves it visible, since nothing hides it
  // again, although the whole call counts as failed.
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

}  // namespace tv
