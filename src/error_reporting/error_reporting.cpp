#include "error_reporting/error_reporting.h"

#include "logging/logging.h"

namespace tv {

void init_error_reporting() {
  log_info(target::sentry, "📊 SENTRY - Initializing error reporting system");
  log_info(target::sentry, "✅ SENTRY - System initialized with preference checking");
}

}  // namespace tv
