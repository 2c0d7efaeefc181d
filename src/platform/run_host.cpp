#include "platform/run_host.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/app.h"
#include "app/app_commands.h"
#include "bridge/command_args.h"
#include "bridge/command_router.h"
#include "bridge/program_commands.h"
#include "bridge/service_registry.h"
#include "build_config.h"
#include "documents/document_records.h"
#include "documents/document_text.h"
#include "documents/file_system.h"
#include "documents/recovery_files.h"
#include "logging/logging.h"
#include "logging/panic.h"
#include "platform/close_guard.h"
#include "platform/cups_spooler.h"
#include "platform/desktop_services.h"
#include "platform/error_report_sender.h"
#include "platform/gui_stall_monitor.h"
#include "platform/installer_launcher.h"
#include "platform/page_restart.h"
#include "platform/qt_save_timer.h"
#include "platform/quit_signals.h"
#include "platform/single_instance_service.h"
#include "platform/update_exit.h"
#include "platform/update_network.h"
#include "platform/web_bridge.h"
#include "platform/web_view.h"
#include "platform/window_fallback.h"
#include "printing/printing_commands.h"
#include "settings/settings_store_service.h"
#include "single_instance/single_instance.h"
#include "support/paths.h"
#include "updates/new_version.h"
#include "updates/self_update.h"

namespace tv::platform {

namespace {

// An exception escaping a Qt event handler ends the process as a panic would.
class Application : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      panic(std::string("panic: ") + error.what());
    }
  }
};

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  Level level = Level::Debug;
  switch (type) {
    case QtDebugMsg: level = Level::Debug; break;
    case QtInfoMsg: level = Level::Info; break;
    case QtWarningMsg: level = Level::Warn; break;
    case QtCriticalMsg:
    case QtFatalMsg: level = Level::Error; break;
  }
  log(level, context.category ? context.category : "default", message.toStdString());
  if (type == QtFatalMsg) panic("panic: " + message.toStdString());
}

// The test build's installer start: the launch handed to the hook instead of a process.
class HookedInstallerLauncher : public InstallerLauncher {
 public:
  explicit HookedInstallerLauncher(std::function<Status(const InstallerLaunch&)> hook) : hook_(std::move(hook)) {}
  Status start(const InstallerLaunch& launch) override { return hook_(launch); }
  Status wait_until_running() override { return success(); }

 private:
  std::function<Status(const InstallerLaunch&)> hook_;
};

QList<QSslCertificate> authorities_in(const std::optional<std::string>& file) {
  if (!file) return {};
  return QSslCertificate::fromPath(QString::fromStdString(*file));
}

// The program file an update replaces, byte for byte (QString would change a name that is not
// UTF-8); empty when the system does not say.
std::filesystem::path program_the_user_starts(const std::vector<std::string>& arguments) {
  const auto own_file = own_program_file();
  if (!own_file) return {};
  const char* search_path = std::getenv("PATH");
  return program_as_started(arguments.empty() ? std::string() : arguments[0], search_path ? search_path : "",
                            own_file.value());
}

void start_logging(const AppContext& context) {
  const auto folder = log_dir();
  install_logger(Logger::open({folder / (context.product_name + ".log"), folder / "logs.log"}, true));
  qInstallMessageHandler(qt_message_handler);
}

}  // namespace

int run(int argc, char** argv, std::vector<std::string> arguments, TestHooks hooks) {
  // First: a quit signal during the start ends the program as a normal quit, not by the signal.
  QuitSignals::catch_early();
  std::set_terminate([] {
    std::string reason = "terminate called";
    if (auto failure = std::current_exception()) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& error) {
        reason = error.what();
      } catch (...) {
      }
    }
    panic("panic: " + reason);
  });

  AppHandle app;
  app.arguments = std::move(arguments);

  // The services that start before the window, in start order.
  const AppContext* context_ptr = nullptr;
  std::unique_ptr<SettingsService> settings;
  ServiceRegistry services;
  SingleInstanceService single_instance;
  services.add("single-instance", [&] { single_instance.start(context_ptr->identifier, app.arguments); });
  services.add("log", [&context_ptr] { start_logging(*context_ptr); });
  services.add("store", [&settings, &app] {
    settings = std::make_unique<SettingsService>(app_data_dir(), qt_save_scheduling(), std::vector{log_dir()});
    app.settings = settings.get();
  });

  std::unique_ptr<AppContext> context = build_context_or_exit();
  context_ptr = context.get();

  try {
    services.start_all();
  } catch (const std::exception& error) {
    panic(std::string("erreur lors de la construction de l'application : ") + error.what());
  }

  register_page_scheme();
  keep_page_script_uncompressed();
  compose_in_software_without_gpu();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setApplicationName(QString::fromStdString(context->product_name));
  QCoreApplication::setApplicationVersion(QString::fromStdString(context->version));
  QCoreApplication::setOrganizationDomain(QString::fromStdString(context->identifier));
  Application qt_app(argc, argv);
  qt_app.setQuitOnLastWindowClosed(true);
  std::unique_ptr<GuiStallMonitor> stall_monitor;
  if (hooks.gui_stall_log) stall_monitor = std::make_unique<GuiStallMonitor>(*hooks.gui_stall_log);
  const ErrorReportEndpoints report_endpoints = hooks.error_report_endpoints.value_or(
      ErrorReportEndpoints{build::host_error_report_endpoint, build::ui_error_report_endpoint});
  // Ends before the event loop's objects; a panic after that is not reported.
  const auto report_sender = std::make_shared<ErrorReportSender>();
  app.error_reporting = ErrorReportingSetup{report_endpoints.host, report_sender};
  const auto hand_over = [&app](const HandOver& handover) { on_second_instance(app, handover); };
  single_instance.listen(hand_over);
  QObject::connect(&qt_app, &QCoreApplication::aboutToQuit, [&single_instance] { single_instance.release(); });

  CupsSpooler spooler;
  CommandRouter router(context->permissions, CommandRouter::thread_pool_runner(), CommandRouter::event_loop_post());
  install_program_commands(router, program_services(app));
  install_printing_commands(router, spooler);
  PageRestart page_restart([&app](const std::string& path) {
    std::lock_guard lock(app.app_state.mutex);
    app.app_state.startup_file = path;
  });
  router.observe_requests([&page_restart, observe = std::move(hooks.request_observer)](const CommandRequest& request) {
    page_restart.note(request);
    if (observe) observe(request);
  });
  install_page_restart_notice(router, page_restart);
  if (hooks.panic_command)
    router.add_command("test_panic", RunsOn::MainThread, [](const CommandRequest& request) -> Answer {
      auto message = read_text(request, "message");
      panic(message ? message.value() : "test panic");
    });

  QPointer<MainWindow> window;
  std::unique_ptr<QtWindowService> window_service;
  QPointer<WebBridge> bridge;
  app.emit_event = [&bridge](const std::string& name, const nlohmann::ordered_json& payload) {
    if (bridge) bridge->emit_event(name, payload);
  };

  router.add_command("page_handed_in", RunsOn::MainThread, [&window](const CommandRequest&) -> Answer {
    if (window) window->page_handed_in();
    return nlohmann::json(nullptr);
  });
  install_file_system_service(router);
  const auto document_versions = std::make_shared<DocumentVersions>();
  install_document_save(router, app.saves, document_versions);
  install_recovery_list(router, recovery_dir());
  const auto document_texts = std::make_shared<DocumentTextStore>();
  app.refuse_not_text_path = [document_texts](const std::string& path) { document_texts->refuse_not_text(path); };
  install_document_open(router, context->permissions, document_texts, document_versions);
  install_settings_store_service(router, *settings);
  // A change made just before the window closes still reaches the file.
  QObject::connect(&qt_app, &QCoreApplication::aboutToQuit, [&settings] { settings->save_all(); });
  install_desktop_services(router, DesktopServices{
                                       .context = *context,
                                       .app = app,
                                       .main_window = [&window]() -> QWidget* { return window.data(); },
                                       .quit =
                                           [&app, &single_instance](int code, bool relaunch) {
                                             if (relaunch) {
                                               single_instance.release();
                                               QStringList rest;
                                               for (size_t i = 1; i < app.arguments.size(); ++i)
                                                 rest << QString::fromStdString(app.arguments[i]);
                                               QProcess::startDetached(QCoreApplication::applicationFilePath(), rest);
                                             }
                                             QCoreApplication::exit(code);
                                           },
                                       .close_main_window =
                                           [&window] {
                                             if (window) window->close_without_asking();
                                           },
                                       .preset_dialog_answer = std::move(hooks.dialog_answer),
                                   });

  QtUpdateNetwork update_network(context->product_name + "-updater/" + context->version,
                                 authorities_in(hooks.update_authority_file),
                                 {.stall_timeout = hooks.download_stall_timeout.value_or(download_stall_timeout),
                                  .download_time_limit = hooks.download_time_limit.value_or(download_time_limit),
                                  .manifest_time_limit = hooks.manifest_time_limit.value_or(manifest_time_limit)});
  const auto runtime = runtime_folder();
  ProcessInstallerLauncher process_launcher(runtime ? instance_lock_file(runtime.value(), context->identifier)
                                                    : std::filesystem::path());
  HookedInstallerLauncher hooked_launcher(hooks.launch_installer);
  InstallerLauncher& launcher =
      hooks.launch_installer ? static_cast<InstallerLauncher&>(hooked_launcher) : process_launcher;
  // Set once the event loop has ended: an update no longer starts its new version then.
  bool quitting = false;
  const std::filesystem::path program_file = program_the_user_starts(app.arguments);
  // Only the one instance: another may be in the middle of an update.
  if (single_instance.first() && !program_file.empty())
    for (const auto& line : tidy_update_leftovers(plan_replacement(program_file, context->version, context->version)))
      log_info(target::app, "🧹 APP - Left by an interrupted update: " + line);
  const Updater updater{
      .host = update_host(app),
      .base_address = hooks.update_base_address.value_or(build::update_base_address),
      .public_key = hooks.updater_public_key.value_or(context->updater_public_key),
      .current_version = context->version,
      .program = program_file,
      .network = update_network,
      .start_and_exit = start_and_exit_for({.settings = *settings,
                                            .single_instance = single_instance,
                                            .launcher = launcher,
                                            .quitting = quitting,
                                            .identifier = context->identifier,
                                            .arguments = app.arguments,
                                            .hand_over = hand_over,
                                            .window = window}),
  };
  install_update_commands(router, updater);

  QWebEngineProfile profile(QStringLiteral("main"));
  profile.installUrlSchemeHandler(
      page_scheme, new AssetSchemeHandler(context->assets, document_texts, report_endpoints.ui, &profile));

  // A quit signal closes the window as its close button does; before the window exists it quits.
  // An open file dialog is cancelled first: while it waits, the page cannot answer the close.
  // Set by a signal that came before the window was made: the window is then never made.
  bool quit_before_window = false;
  std::unique_ptr<CloseGuard> close_guard;
  QuitSignals quit_signals([&window, &quit_before_window, &close_guard](int signal) {
    log_info(target::app, "🛑 APP - Signal " + std::to_string(signal) + " received, quitting");
    cancel_file_dialog();
    // No one is there to answer a question: the unsaved changes go to recovery files instead.
    if (close_guard && close_guard->quit_without_asking()) return;
    if (window) {
      window->close();
      return;
    }
    quit_before_window = true;
    QCoreApplication::quit();
  });
  auto close_answer = std::move(hooks.close_answer);

  // The ready step: when the event loop runs, create the window hidden, then run the set-up step
  // in the same slot, before the page can send its first request.
  QTimer::singleShot(0, [&] {
    quit_signals.deliver_pending();
    if (quit_before_window) return;
    window = new MainWindow(*context, &profile);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The interface hands in the text being typed and lets its save end before the window goes.
    window->ask_page_before_closing([&app] { app.emit_event("close-requested", nullptr); });
    window->ask_page_before_ending([&app] { app.emit_event("hand-in-requested", nullptr); });
    close_guard = std::make_unique<CloseGuard>(
        window, app.saves, close_answer ? close_answer : CloseGuard::Ask([&window](const std::string& question) {
          return ask_in_message_box(window, question);
        }),
        [&app] {
          keep_in_recovery_files(app.saves.unsaved_texts(), recovery_dir(), std::chrono::system_clock::now());
        });
    window->may_close = [&close_guard] { return close_guard->may_close(); };
    window_service = std::make_unique<QtWindowService>(window);
    app.main_window = window_service.get();
    bridge = new WebBridge(router, window->page(), window);
    bridge->attach(QStringLiteral("linux"), report_endpoints.ui);
    if (!hooks.page_script.empty())
      bridge->add_page_script(QStringLiteral("test-probe"), QString::fromStdString(hooks.page_script));
    setup_app(app);
    // The page asks for the start-up document's text as it is created; by then it is read.
    if (const auto startup = pending_startup_file(app.app_state)) document_texts->read_ahead(*startup);
    show_window_unless_asked(*window, *window_service);
    const QUrl page_url(QString(page_origin) + "/" + QString::fromStdString(context->window.url));
    page_restart.watch(window->page(), page_url);
    window->page()->load(page_url);
  });

  const int code = qt_app.exec();
  // No update request keeps the process waiting, and none uses the bridge or the updater after them.
  quitting = true;
  update_network.stop();
  updater.tasks->close();
  // A command may be waiting for the main thread (`start_and_exit`); it is answered here.
  while (!updater.tasks->idle_within(std::chrono::milliseconds(20))) QCoreApplication::processEvents();
  app.main_window = nullptr;
  delete window;
  return code;
}

}  // namespace tv::platform
