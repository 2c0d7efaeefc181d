#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bridge/command_router.h"
#include "documents/save_tracker.h"
#include "support/expected.h"

namespace tv {

// What the program's own commands reach of the running program, read as each command runs.
struct ProgramServices {
  // Shows and focuses the main window; fails with the reason, also when there is no window.
  std::function<Status()> show_main_window;
  // The document named on the command line: the pending path once, then nothing.
  std::function<std::optional<std::string>()> take_startup_file;
  // The document saves of the run, which the window's close waits for.
  SaveTracker& saves;
};

// The program's own commands: every window may call them, by exact name.
void install_program_commands(CommandRouter& router, const ProgramServices& services);

}  // namespace tv
