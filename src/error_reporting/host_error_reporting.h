#pragma once

#include "error_reporting/reporter.h"

namespace tv {

class SettingsService;

// Parses the endpoint, builds the client with `filter_by_consent` over the shared settings as its
// before-send hook, and makes it the process's reporter. An endpoint that does not parse (the
// built-in ones always do) leaves panics unreported, with a warning.
void start_host_error_reporting(const ErrorReportingSetup& setup, SettingsService* settings);

}  // namespace tv
