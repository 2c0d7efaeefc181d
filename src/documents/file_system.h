#pragma once

#include "bridge/command_router.h"

namespace tv {

// The text-file service of the interface: reads whole UTF-8 text files at any path. Files are
// written only through the atomic write.
void install_file_system_service(CommandRouter& router);

}  // namespace tv
