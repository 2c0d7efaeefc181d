#pragma once

#include <functional>

#include "app/app.h"
#include "app/context.h"
#include "bridge/command_router.h"

class QWidget;

namespace tv::platform {

struct DesktopServices {
  const AppContext& context;
  AppHandle& app;
  std::function<QWidget*()> main_window;
  // Ends the event loop with an exit code; `relaunch` starts the program anew first.
  std::function<void(int code, bool relaunch)> quit;
  // Closes the main window without putting the close to the page again.
  std::function<void()> close_main_window;
  // Test builds only: answers the dialogs in place of the user (a path, or "" to cancel).
  std::function<std::string()> preset_dialog_answer;
};

// Closes the open or save dialog, if one is on screen, as its cancel button does: its command
// answers, and the page can then take part in a close.
void cancel_file_dialog();

// The service commands that need the desktop: application info, clipboard, dialogs, events,
// process control, window focus and closing.
void install_desktop_services(CommandRouter& router, const DesktopServices& services);

}  // namespace tv::platform
