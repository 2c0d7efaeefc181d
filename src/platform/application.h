#pragma once

#include <string>
#include <vector>

namespace tv::platform {

// The host from its entry to the end of the event loop. `arguments` is the copy of argv taken
// before Qt consumed its own options.
int run(int argc, char** argv, std::vector<std::string> arguments);

}  // namespace tv::platform
