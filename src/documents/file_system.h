#pragma once

#include "bridge/command_router.h"

namespace tv {

// The text-file service of the interface: read and write whole UTF-8 text files at any path.
void install_file_system_service(CommandRouter& router);

}  // namespace tv
