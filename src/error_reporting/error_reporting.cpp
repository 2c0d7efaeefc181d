#include "error_reporting/error_reporting.h"

#include "app/app.h"
#include "error_reporting/consent.h"
#include "logging/logging.h"

namespace tv {

void init_error_reporting(AppHandle& app) {
  log_info(target::sentry, "📊 SENTRY - Initializing error reporting system");
  if (auto dsn = parse_dsn(app.error_reporting.endpoint); !dsn) {
    // A build without an endpoint reports nowhere, as it is meant to.
    if (!app.error_reporting.endpoint.empty()) log_warn(target::sentry, "⚠️ SENTRY - " + dsn.error());
  } else {
    ReadConsentSetting read = app.settings ? settings_consent_reader(*app.settings) : ReadConsentSetting([] {
      return Expected<std::optional<nlohmann::json>>::failure("the settings-store service is not running");
    });
    install_process_reporter(std::make_shared<const ErrorReporter>(
        std::move(dsn.value()),
        [read = std::move(read)](nlohmann::json event) { return filter_by_consent(std::move(event), read); },
        app.error_reporting.sender, home_folder()));
  }
  log_info(target::sentry, "✅ SENTRY - System initialized with preference checking");
}

}  // namespace tv
