/*
 * Starts error reporting between the log lines that open and close the set-up step; the handle
 * goes unused.
 */
#include "app.h"

#include "logging.h"
#include "sentry.h"

namespace tv {

void setup_app(AppHandle&) {
  log_info(target::app, "Setup");
  init_error_reporting();
  log_info(target::app, "🚀 APP - Application setup phase");
  log_info(target::app, "🖥️ APP - Windows/Linux configuration");
  log_info(target::app, "🏁 APP - Setup completed successfully");
}

}  // namespace tv
