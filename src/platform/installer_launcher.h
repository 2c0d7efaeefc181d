#pragma once

#include "updates/updater.h"

namespace tv::platform {

// Starts the installer as a detached process with its argument list, never through a shell.
class ProcessInstallerLauncher : public InstallerLauncher {
 public:
  Status start(const InstallerLaunch& launch) override;
};

}  // namespace tv::platform
