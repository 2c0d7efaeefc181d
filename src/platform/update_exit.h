#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/installer_launcher.h"
#include "platform/single_instance_service.h"

namespace tv {
class SettingsService;
}

namespace tv::platform {

class MainWindow;

// The running program's parts that an update's exit hands over or waits for; each outlives the
// updater.
struct UpdateExitParts {
  SettingsService& settings;
  SingleInstanceService& single_instance;
  InstallerLauncher& launcher;
  // Set once the event loop has ended.
  const bool& quitting;
  const std::string& identifier;
  const std::vector<std::string>& arguments;
  SingleInstanceService::SecondInstance hand_over;
  const QPointer<MainWindow>& window;
};

// The updater's `start_and_exit`. On the main thread: the running and queued saves end (bounded), the settings reach
// their files and the single-instance lock is released; then the new version starts. This worker waits until it runs,
// and this process ends; should it not start or end before it runs, this process takes the lock again and goes on as
// the program's instance.
std::function<Status(const InstallerLaunch& launch, const std::function<void()>& after_start)> start_and_exit_for(
    UpdateExitParts parts);

}  // namespace tv::platform
