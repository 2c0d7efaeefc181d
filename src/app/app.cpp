/*
 * Connects the application handle to the concerns that use it. Three functions pack callbacks for
 * the commands, the start-up document and the updates; the callbacks hold the handle by reference
 * and look at its fields when called, so the handle must outlive them. The set-up step starts
 * error reporting and then passes the process arguments on through such a bundle. A later launch
 * is handled apart: its document paths become events and the window is asked for the focus.
 */
#include "app/app.h"

#include "error_reporting/error_reporting.h"
#include "logging/logging.h"
#include "single_instance/startup_arguments.h"

namespace tv {

namespace {

// An event sent while the handle has no sender is dropped without an error; one set later is used
// from then on.
EmitEvent emit_through(AppHandle& app) {
  return [&app](const std::string& event, const nlohmann::ordered_json& payload) {
    if (app.emit_event) app.emit_event(event, payload);
  };
}

}  // namespace

ProgramServices program_services(AppHandle& app) {
  return ProgramServices{
      .show_main_window = [&app]() -> Status {
        if (!app.main_window) return Status::failure("Failed to show window: the window does not exist");
        return show_window(*app.main_window);
      },
      .take_startup_file = [&app] { return get_startup_file(app.app_state); },
      .saves = app.saves,
  };
}

StartupDocument startup_document(AppHandle& app) {
  return StartupDocument{
      .keep =
          [&app](const std::string& path) {
            // The same mutex guards the reading and clearing in get_startup_file, which may run on
            // another thread.
            std::lock_guard lock(app.app_state.mutex);
            app.app_state.startup_file = path;
          },
      .refuse_not_text_path =
          [&app](const std::string& path) {
            if (app.refuse_not_text_path) app.refuse_not_text_path(path);
          },
      .emit_event = emit_through(app),
  };
}

UpdateHost update_host(AppHandle& app) {
  return UpdateHost{
      .pending_update = app.pending_update,
      .settings = [&app] { return app.settings; },
      .arguments = [&app] { return app.arguments; },
      .emit_event = emit_through(app),
  };
}

void setup_app(AppHandle& app) {
  log_info(target::app, "Setup");
  // Comes before the arguments are handled, so that reporting is already set up when a start-up
  // document is looked at.
  init_error_reporting(app.error_reporting, app.settings);
  log_info(target::app, "🚀 APP - Application setup phase");
  log_info(target::app, "🖥️ APP - Windows/Linux configuration");
  handle_cli_args(startup_document(app), app.arguments);
  log_info(target::app, "🏁 APP - Setup completed successfully");
}

void on_second_instance(AppHandle& app, const HandOver& handover) {
  const auto& arguments = handover.arguments;
  log_debug(target::app, "🔄 APP - Single-instance plugin activated");
  log_debug(target::app, "📋 APP - Number of arguments: " + std::to_string(arguments.size()));
  for (std::size_t i = 0; i < arguments.size(); ++i)
    log_debug(target::app, "📋 APP - Argument " + std::to_string(i) + ": " + arguments[i]);
  const auto announce = [&app, &handover](const std::string& argument, bool text) {
    const std::string path = resolve_handed_over_path(argument, handover.working_directory);
    // Read against another folder, or as its replacement characters, the path would name another file.
    if ((!text || (!handover.working_directory_is_text && path != argument)) && app.refuse_not_text_path)
      app.refuse_not_text_path(path);
    // Sent after the refusal mark, so that a page opening the path at once already meets the
    // refusal.
    if (app.emit_event) app.emit_event("file-opened", path);
    log_debug(target::app, "📡 APP - file-opened event emitted successfully");
  };
  // Every argument is tested as it is, the program path and flags included.
  for (const auto& argument : arguments) {
    log_debug(target::app, "🔍 APP - Checking argument: " + argument);
    // The case counts: "a.tvl" passes, "a.TVL" is skipped.
    if (!argument.ends_with(".tvl")) {
      log_debug(target::app, "❌ APP - Not a .tvl file: " + argument);
      continue;
    }
    log_info(target::app, "✅ APP - .tvl file detected: " + argument);
    announce(argument, true);
  }
  // Passing false marks the path as refused whatever the working directory was.
  for (const auto& argument : handover.not_text)
    if (argument.ends_with(".tvl")) announce(argument, false);
  if (app.main_window) app.main_window->request_focus();
}

}  // namespace tv
