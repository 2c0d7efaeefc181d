#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app_commands.h"
#include "app/app_state.h"
#include "bridge/event_sender.h"
#include "bridge/program_commands.h"
#include "documents/save_tracker.h"
#include "error_reporting/reporter.h"
#include "single_instance/single_instance.h"
#include "single_instance/startup_arguments.h"
#include "updates/updater.h"

namespace tv {

class SettingsService;

// The running application. Only the start-up knows it whole; each concern gets the part it uses
// (`program_services`, `startup_document`, `update_host`).
struct AppHandle {
  WindowService* main_window = nullptr;
  AppState app_state;
  PendingUpdate pending_update;
  // The document saves of the run, which the window's close waits for.
  SaveTracker saves;
  // The settings stores, shared with the interface; the host reads "configuration.json" through it.
  SettingsService* settings = nullptr;
  EmitEvent emit_event;
  // Marks a document path that stands for bytes that are not UTF-8 text, so that opening it is
  // refused with that reason rather than reading another file or none.
  std::function<void(const std::string& path)> refuse_not_text_path;
  // The process arguments as the program was started, its own path first.
  std::vector<std::string> arguments;
  // The host's error-report endpoint and sending thread, for the set-up step.
  ErrorReportingSetup error_reporting;
};

// The parts of `app` the program's commands, the start-up arguments and the update commands use,
// each read from `app` when used, so that a part filled in later (the window) is seen.
ProgramServices program_services(AppHandle& app);
StartupDocument startup_document(AppHandle& app);
UpdateHost update_host(AppHandle& app);

// The set-up step, run once on the main thread after the main window exists.
void setup_app(AppHandle& app);

// A later launch handed over its arguments (its program path first) and its working directory:
// announces every argument ending in ".tvl" and asks for the main window's focus. A path whose
// bytes, or whose folder's, are not UTF-8 text is announced as its text and refused.
void on_second_instance(AppHandle& app, const HandOver& handover);

}  // namespace tv
