#pragma once

namespace tv {

// Starts the host's error reporting; reports are sent only while the user has consented.
void init_error_reporting();

}  // namespace tv
