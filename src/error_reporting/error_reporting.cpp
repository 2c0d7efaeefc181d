#include "error_reporting/error_reporting.h"

#include "error_reporting/consent.h"
#include "logging/logging.h"

namespace tv {

void init_error_reporting(const ErrorReportingSetup& setup, SettingsService* settings) {
  log_info(target::sentry, "📊 SENTRY - Initializing error reporting system");
  if (auto dsn = parse_dsn(setup.endpoint); !dsn) {
    // A build without an endpoint reports nowhere, as it is meant to.
    if (!setup.endpoint.empty()) log_warn(target::sentry, "⚠️ SENTRY - " + dsn.error());
  } else {
    ReadConsentSetting read = settings ? settings_consent_reader(*settings) : ReadConsentSetting([] {
      return Expected<std::optional<nlohmann::json>>::failure("the settings-store service is not running");
    });
    install_process_reporter(std::make_shared<const ErrorReporter>(
        std::move(dsn.value()),
        [read = std::move(read)](nlohmann::json event) { return filter_by_consent(std::move(event), read); },
        setup.sender, home_folder()));
  }
  log_info(target::sentry, "✅ SENTRY - System initialized with preference checking");
}

}  // namespace tv
