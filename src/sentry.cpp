/*
 * Hands the application's error-reporting state and settings to the host's error reporting, with a
 * log line before and after.
 */
#include "sentry.h"

#include "app.h"
#include "error_reporting/host_error_reporting.h"
#include "logging.h"

namespace tv {

void init_error_reporting(AppHandle& app) {
  log_info(target::sentry, "📊 SENTRY - Initializing error reporting system");
  start_host_error_reporting(app.error_reporting, app.settings);
  log_info(target::sentry, "✅ SENTRY - System initialized with preference checking");
}

}  // namespace tv
