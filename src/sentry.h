#pragma once

namespace tv {

struct AppHandle;

// Starts the host's error reporting; reports are sent only while the user has consented.
void init_error_reporting(AppHandle& app);

}  // namespace tv
