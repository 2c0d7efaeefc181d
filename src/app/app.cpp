#include "app/app.h"

#include "error_reporting/error_reporting.h"
#include "logging/logging.h"
#include "single_instance/startup_arguments.h"

namespace tv {

void setup_app(AppHandle& app) {
  log_info(target::app, "Setup");
  init_error_reporting(app);
  log_info(target::app, "🚀 APP - Application setup phase");
  log_info(target::app, "🖥️ APP - Windows/Linux configuration");
  handle_cli_args(app, app.arguments);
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
    if (app.emit_event) app.emit_event("file-opened", path);
    log_debug(target::app, "📡 APP - file-opened event emitted successfully");
  };
  // Every argument is tested as it is, the program path and flags included.
  for (const auto& argument : arguments) {
    log_debug(target::app, "🔍 APP - Checking argument: " + argument);
    if (!argument.ends_with(".tvl")) {
      log_debug(target::app, "❌ APP - Not a .tvl file: " + argument);
      continue;
    }
    log_info(target::app, "✅ APP - .tvl file detected: " + argument);
    announce(argument, true);
  }
  for (const auto& argument : handover.not_text)
    if (argument.ends_with(".tvl")) announce(argument, false);
  if (app.main_window) app.main_window->request_focus();
}

}  // namespace tv
