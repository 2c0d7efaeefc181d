/*
 * Keeps the process id of the last successful start for the wait to follow; until there is one,
 * the id is -1 and waiting fails.
 */
#include "platform/installer_launcher.h"

namespace tv::platform {

Status ProcessInstallerLauncher::start(const InstallerLaunch& launch) {
  auto started = spawn_program(launch);
  if (!started) return Status::failure(started.error());
  started_ = started.value();
  return success();
}

Status ProcessInstallerLauncher::wait_until_running() {
  if (started_ < 0) return Status::failure("no program was started");
  return tv::wait_until_running(started_, lock_file_, new_version_grace);
}

}  // namespace tv::platform
