#pragma once

namespace tv {

struct AppHandle;

// Starts the host's error reporting: parses the built-in endpoint and makes a client whose
// before-send hook is `filter_by_consent` over the shared settings the process's reporter, so
// reports are sent only while the user has consented. Without an endpoint (a build that names
// none) panics go unreported; one that does not parse leaves them unreported with a warning.
void init_error_reporting(AppHandle& app);

}  // namespace tv
