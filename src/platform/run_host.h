#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tv::platform {

// What the test build of the program changes in it; the release program passes none.
struct TestHooks {
  // When set, answers every open and save dialog in place of the user: a path, or "" to cancel.
  std::function<std::string()> dialog_answer;
  // When not empty, a script run in the page at its creation, before the page's own scripts.
  std::string page_script;
};

// The host from its entry to the end of the event loop. `arguments` is the copy of argv taken
// before Qt consumed its own options.
int run(int argc, char** argv, std::vector<std::string> arguments, TestHooks hooks = {});

}  // namespace tv::platform
