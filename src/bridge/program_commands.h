#pragma once

#include "app/app.h"
#include "bridge/command_router.h"

namespace tv {

// The program's own commands: every window may call them, by exact name.
void install_program_commands(CommandRouter& router, AppHandle& app);

}  // namespace tv
