#include "error_reporting/host_error_reporting.h"

#include "error_reporting/consent.h"
#include "logging.h"

namespace tv {

void start_host_error_reporting(const ErrorReportingSetup& setup, SettingsService* settings) {
  auto dsn = parse_dsn(setup.endpoint);
  if (!dsn) {
    log_warn(target::sentry, "⚠️ SENTRY - " + dsn.error());
    return;
  }
  ReadConsentSetting read = settings ? settings_consent_reader(*settings) : ReadConsentSetting([] {
    return Expected<std::optional<nlohmann::json>>::failure("the settings-store service is not running");
  });
  install_process_reporter(std::make_shared<const ErrorReporter>(
      std::move(dsn.value()),
      [read = std::move(read)](nlohmann::json event) { return filter_by_consent(std::move(event), read); },
      setup.sender, home_folder()));
}

}  // namespace tv
