/*
 * Answers the plugin commands for app facts, clipboard, file dialogs, events, process and window
 * by registering handlers on a CommandRouter, all for the main thread. Handlers keep copies of the
 * callbacks in DesktopServices but refer to the context and the app handle, so those two must
 * outlive them. Dialog options and the exit code fall back to defaults when absent or of the wrong
 * type, while a failed read of a required text is returned as the command's error. A running file
 * dialog is shared through open_dialog, which lets cancel_file_dialog end it from within the
 * dialog's own event loop.
 */
#include "platform/desktop_services.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <mutex>

namespace tv::platform {

namespace {

// A success that carries JSON null: the answer of commands with nothing to return, and of a
// cancelled dialog.
Answer null_answer() {
  return nlohmann::json(nullptr);
}

// "Tavelin (*.tvl)" lines from [{name, extensions}]; malformed entries are skipped.
QString name_filters(const nlohmann::json& args) {
  QStringList filters;
  // The contains test has to come before the index: on a const object, nlohmann's operator[] must
  // not be given a missing key.
  if (args.is_object() && args.contains("filters") && args["filters"].is_array()) {
    for (const auto& filter : args["filters"]) {
      if (!filter.is_object() || !filter.contains("extensions") || !filter["extensions"].is_array()) continue;
      QStringList patterns;
      for (const auto& extension : filter["extensions"])
        if (extension.is_string()) patterns << "*." + QString::fromStdString(extension.get<std::string>());
      // A filter without a name shows its patterns instead: extensions tvl and json give "*.tvl
      // *.json (*.tvl *.json)".
      const QString name = filter.contains("name") && filter["name"].is_string()
                               ? QString::fromStdString(filter["name"].get<std::string>())
                               : patterns.join(' ');
      // The two-argument arg() fills both places in one pass, so a "%2" inside the name stays as
      // it is.
      filters << QStringLiteral("%1 (%2)").arg(name, patterns.join(' '));
    }
  }
  // Qt splits filters at ";;". With none the text is empty and the dialog does not filter.
  return filters.join(QStringLiteral(";;"));
}

// A missing option and one that is not text both give the empty string, so neither stops the
// dialog from opening.
QString text_option(const nlohmann::json& args, const char* key) {
  if (args.is_object() && args.contains(key) && args[key].is_string())
    return QString::fromStdString(args[key].get<std::string>());
  return {};
}

// The first extension of the first filter ("tvl"), or none.
QString first_extension(const nlohmann::json& args) {
  // A filter that has no text extension is passed over: an empty extension list followed by one
  // with "tvl" still yields "tvl".
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return {};
  for (const auto& filter : args["filters"]) {
    if (!filter.is_object() || !filter.contains("extensions") || !filter["extensions"].is_array()) continue;
    for (const auto& extension : filter["extensions"])
      if (extension.is_string()) return QString::fromStdString(extension.get<std::string>());
  }
  return {};
}

// The file dialog on screen, if any. It lives on the heap as a child of the window: a close of the
// window while its loop runs deletes it, which a dialog on this function's stack would not survive.
QPointer<QFileDialog> open_dialog;

// The chosen path, or the empty text when the user cancelled or the dialog was closed for a quit.
QString run_file_dialog(QWidget* parent, const nlohmann::json& args, QFileDialog::AcceptMode mode) {
  QPointer<QFileDialog> dialog =
      new QFileDialog(parent, text_option(args, "title"), text_option(args, "defaultPath"), name_filters(args));
  dialog->setAcceptMode(mode);
  // Opening accepts one file that exists; saving keeps Qt's default mode, which also takes a name
  // not yet on disk.
  if (mode == QFileDialog::AcceptOpen)
    dialog->setFileMode(QFileDialog::ExistingFile);
  else
    // A name typed without an extension gets the filter's, so that the open dialog's filter and
    // the start-up arguments find the file; the replace question then asks about that name.
    dialog->setDefaultSuffix(first_extension(args));
  // Set before exec(), because cancel_file_dialog can only be called from the event loop that
  // exec() runs.
  open_dialog = dialog;
  const int result = dialog->exec();
  // The window may have deleted the dialog during exec(), so this test must come before any
  // further use of it.
  if (!dialog) return {};
  // Copied out before the deletion, which also clears open_dialog, as a QPointer turns null with
  // its object.
  const QStringList chosen = dialog->selectedFiles();
  delete dialog.data();
  if (result != QDialog::Accepted || chosen.isEmpty()) return {};
  return chosen.front();
}

// The empty path becomes null, so a caller can tell a cancel from a choice by type.
Answer dialog_answer(const QString& path) {
  return path.isEmpty() ? null_answer() : nlohmann::json(path.toStdString());
}

}  // namespace

void cancel_file_dialog() {
  // reject() ends the exec() in run_file_dialog, whose command then answers null as after a cancel
  // by the user. With no dialog open this does nothing.
  if (open_dialog) open_dialog->reject();
}

void install_desktop_services(CommandRouter& router, const DesktopServices& services) {
  const AppContext& context = services.context;
  router.add_service_command("plugin:app|name", RunsOn::MainThread, [&context](const CommandRequest&) -> Answer {
    return nlohmann::json(context.product_name);
  });
  router.add_service_command("plugin:app|version", RunsOn::MainThread,
                             [&context](const CommandRequest&) -> Answer { return nlohmann::json(context.version); });
  router.add_service_command("plugin:app|identifier", RunsOn::MainThread, [&context](const CommandRequest&) -> Answer {
    return nlohmann::json(context.identifier);
  });

  router.add_service_command("plugin:clipboard-manager|read_text", RunsOn::MainThread,
                             [](const CommandRequest&) -> Answer {
                               // Qt allows clipboard use only on the GUI thread. A clipboard
                               // without text answers "" and not null.
                               return nlohmann::json(QGuiApplication::clipboard()->text().toStdString());
                             });
  router.add_service_command("plugin:clipboard-manager|write_text", RunsOn::MainThread,
                             [](const CommandRequest& request) -> Answer {
                               auto text = read_text(request, "text");
                               // Returning here leaves the clipboard's present content untouched.
                               if (!text) return Answer::failure(text.error());
                               QGuiApplication::clipboard()->setText(QString::fromStdString(text.value()));
                               return null_answer();
                             });

  // Copied because the handlers run after this function has returned, when `services` may be gone.
  auto preset = services.preset_dialog_answer;
  auto main_window = services.main_window;
  // The open and the save dialog read the same options and answer alike.
  const auto add_file_dialog = [&router, preset, main_window](const char* name, QFileDialog::AcceptMode mode) {
    router.add_service_command(name, RunsOn::MainThread,
                               [preset, main_window, mode](const CommandRequest& request) -> Answer {
                                 // A preset answer replaces the dialog, so nothing is shown; an
                                 // empty one counts as a cancel. Otherwise the window is looked up
                                 // at each request and not at registration.
                                 if (preset) return dialog_answer(QString::fromStdString(preset()));
                                 return dialog_answer(run_file_dialog(main_window(), request.args, mode));
                               });
  };
  add_file_dialog("plugin:dialog|open", QFileDialog::AcceptOpen);
  add_file_dialog("plugin:dialog|save", QFileDialog::AcceptSave);

  // An atomic cannot be copied, so the handler holds it by shared pointer and its copies draw from
  // one count: 1, 2, 3 and so on.
  auto next_listener = std::make_shared<std::atomic<long long>>(1);
  router.add_service_command("plugin:event|listen", RunsOn::MainThread,
                             [next_listener](const CommandRequest& request) -> Answer {
                               auto event = read_text(request, "event");
                               if (!event) return Answer::failure(event.error());
                               // Just a fresh number is handed out and no listener is stored, so
                               // unlisten has nothing to remove.
                               return nlohmann::json(next_listener->fetch_add(1));
                             });
  router.add_service_command("plugin:event|unlisten", RunsOn::MainThread,
                             [](const CommandRequest&) -> Answer { return null_answer(); });
  AppHandle& app = services.app;
  // Serves both emit and emit_to, reading only the event and the payload from the arguments.
  const auto emit_handler = [&app](const CommandRequest& request) -> Answer {
    auto event = read_text(request, "event");
    if (!event) return Answer::failure(event.error());
    // An event without a payload is still emitted, with JSON null in its place.
    const nlohmann::json payload =
        request.args.is_object() && request.args.contains("payload") ? request.args["payload"] : nlohmann::json();
    app.emit_event(event.value(), payload);
    return null_answer();
  };
  router.add_service_command("plugin:event|emit", RunsOn::MainThread, emit_handler);
  router.add_service_command("plugin:event|emit_to", RunsOn::MainThread, emit_handler);

  auto quit = services.quit;
  router.add_service_command("plugin:process|restart", RunsOn::MainThread, [quit](const CommandRequest&) -> Answer {
    // The second argument tells a restart (true) from a plain exit (false).
    quit(0, true);
    return null_answer();
  });
  router.add_service_command(
      "plugin:process|exit", RunsOn::MainThread, [quit](const CommandRequest& request) -> Answer {
        // The exit code stays 0 unless an integer is given: 3 is taken, while "3" or 1.5 is
        // ignored.
        int code = 0;
        if (request.args.is_object() && request.args.contains("code") && request.args["code"].is_number_integer())
          code = request.args["code"].get<int>();
        quit(code, false);
        return null_answer();
      });

  router.add_service_command("plugin:window|set_focus", RunsOn::MainThread,
                             [main_window](const CommandRequest&) -> Answer {
                               // The lookup can give null once the window is gone, and this must
                               // be checked before activating it.
                               QWidget* window = main_window();
                               if (!window) return Answer::failure("the window no longer exists");
                               window->activateWindow();
                               return null_answer();
                             });
  router.add_service_command("plugin:window|destroy", RunsOn::MainThread,
                             [close = services.close_main_window](const CommandRequest&) -> Answer {
                               // The callback is optional; without one the command still succeeds
                               // and closes nothing.
                               if (close) close();
                               return null_answer();
                             });
}

}  // namespace tv::platform
