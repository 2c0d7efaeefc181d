#pragma once

#include "app.h"
#include "command_router.h"

namespace tv {

// The program's own commands: every window may call them, by exact name.
void install_dispatch_command(CommandRouter& router, AppHandle& app);

}  // namespace tv
