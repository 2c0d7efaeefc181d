#pragma once

namespace tv {

// The start-up step of the host's error reporting. No reporting client is built in yet, so it only
// logs that it ran; a client that sends reports only while the user has consented belongs here.
void init_error_reporting();

}  // namespace tv
