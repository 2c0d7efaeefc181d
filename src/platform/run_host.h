#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command_args.h"
#include "updates/new_version.h"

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
  // When set, the updater's base address, its public key and the only authority its TLS trusts.
  std::optional<std::string> update_base_address;
  std::optional<std::string> updater_public_key;
  std::optional<std::string> update_authority_file;
  std::optional<std::chrono::milliseconds> download_stall_timeout;
  std::optional<std::chrono::milliseconds> download_time_limit;
  std::optional<std::chrono::milliseconds> manifest_time_limit;
  // When set, receives the installer's program and arguments in place of a real start.
  std::function<Status(const InstallerLaunch&)> launch_installer;
  // When set, answers the question before closing with unsaved changes: true closes anyway.
  std::function<bool(const std::string& question)> close_answer;
  // When not empty, a script run in the page at its creation, before the page's own scripts.
  std::string page_script;
  // When set, a file that gets each stall of the GUI thread's event loop (GuiStallMonitor).
  std::optional<std::string> gui_stall_log;
};

// The host from its entry to the end of the event loop. `arguments` is the copy of argv taken
// before Qt consumed its own options.
int run(int argc, char** argv, std::vector<std::string> arguments, TestHooks hooks = {});

}  // namespace tv::platform
