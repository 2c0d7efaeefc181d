#include "app/app.h"

#include "error_reporting/error_reporting.h"
#include "logging/logging.h"
#include "single_instance/startup_arguments.h"

namespace tv {

void setup_app(AppHandle& app) {
  log_info(target::app, "Setup");
  init_error_reporting();
  log_info(target::app, "🚀 APP - Application setup phase");
  log_info(target::app, "🖥️ APP - Windows/Linux configuration");
  handle_cli_args(app, app.arguments);
  log_info(target::app, "🏁 APP - Setup completed successfully");
}

void on_second_instance(AppHandle& app, const std::vector<std::string>& arguments,
                        const std::string& working_directory) {
  log_debug(target::app, "🔄 APP - Single-instance plugin activated");
  log_debug(target::app, "📋 APP - Number of arguments: " + std::to_string(arguments.size()));
  for (std::size_t i = 0; i < arguments.size(); ++i)
    log_debug(target::app, "📋 APP - Argument " + std::to_string(i) + ": " + arguments[i]);
  // Every argument is tested as it is, the program path and flags included.
  for (const auto& argument : arguments) {
    log_debug(target::app, "🔍 APP - Checking argument: " + argument);
    if (!argument.ends_with(".tvl")) {
      log_debug(target::app, "❌ APP - Not a .tvl file: " + argument);
      continue;
    }
    log_info(target::app, "✅ APP - .tvl file detected: " + argument);
    if (app.emit_event) app.emit_event("file-opened", resolve_handed_over_path(argument, working_directory));
    log_debug(target::app, "📡 APP - file-opened event emitted successfully");
  }
  if (app.main_window) app.main_window->request_focus();
}

}  // namespace tv
