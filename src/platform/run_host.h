#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command_args.h"

namespace tv::platform {

struct ErrorReportEndpoints {
  std::string host;
  std::string ui;
};

// What the test build of the program changes in it; the release program passes none.
struct TestHooks {
  // When set, replaces the built-in error-report endpoints (a local stub's).
  std::optional<ErrorReportEndpoints> error_report_endpoints;
  // Serves the command "test_panic" {message}, a failed internal check on the main thread.
  bool panic_command = false;
  // When set, answers every open and save dialog in place of the user: a path, or "" to cancel.
  std::function<std::string()> dialog_answer;
  // When set, hears every command request of the page before it is handled.
  std::function<void(const CommandRequest&)> request_observer;
};

// The host from its entry to the end of the event loop. `arguments` is the copy of argv taken
// before Qt consumed its own options.
int run(int argc, char** argv, std::vector<std::string> arguments, TestHooks hooks = {});

}  // namespace tv::platform
