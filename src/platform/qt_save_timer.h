#pragma once

#include "settings/settings_store.h"

namespace tv::platform {

// The settings stores' waits on the event loop, and their writes on the thread pool.
SaveScheduling qt_save_scheduling();

}  // namespace tv::platform
