#pragma once

#include "error_reporting/reporter.h"

namespace tv {

class SettingsService;

// Starts the host's error reporting: parses the built-in endpoint and makes a client whose
// before-send hook is `filter_by_consent` over the shared settings the process's reporter, so
// reports are sent only while the user has consented. Without an endpoint (a build that names
// none) panics go unreported; one that does not parse leaves them unreported with a warning.
// `settings` is null when the settings-store service is not running: consent then cannot be read.
void init_error_reporting(const ErrorReportingSetup& setup, SettingsService* settings);

}  // namespace tv
