#pragma once

#include <filesystem>

#include "updates/updater.h"

namespace tv::platform {

// Starts the new program as a child with its argument list byte for byte, never through a shell,
// and watches it until it runs: it holds the single-instance lock on `lock_file`, or it is still
// running after `new_version_grace`.
class ProcessInstallerLauncher : public InstallerLauncher {
 public:
  explicit ProcessInstallerLauncher(std::filesystem::path lock_file) : lock_file_(std::move(lock_file)) {}
  Status start(const InstallerLaunch& launch) override;
  Status wait_until_running() override;

 private:
  std::filesystem::path lock_file_;
  pid_t started_ = -1;
};

}  // namespace tv::platform
