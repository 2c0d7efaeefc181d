#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "updates/installer.h"

namespace tv::platform {

// What the test build of the program changes in it; the release program passes none.
struct TestHooks {
  // When set, answers every open and save dialog in place of the user: a path, or "" to cancel.
  std::function<std::string()> dialog_answer;
  // When set, the updater's base address, its public key and the only authority its TLS trusts.
  std::optional<std::string> update_base_address;
  std::optional<std::string> updater_public_key;
  std::optional<std::string> update_authority_file;
  std::optional<std::chrono::milliseconds> download_stall_timeout;
  // When set, receives the installer's program and arguments in place of a real start.
  std::function<Status(const InstallerLaunch&)> launch_installer;
};

// The host from its entry to the end of the event loop. `arguments` is the copy of argv taken
// before Qt consumed its own options.
int run(int argc, char** argv, std::vector<std::string> arguments, TestHooks hooks = {});

}  // namespace tv::platform
