/*
 * Carries calls between the page's script and the host's command router over a web channel.
 * Attaching publishes the bridge object and installs the scripts that wrap it; a call then arrives
 * with an id, is checked and parsed, goes to the router, and its answer is sent back as JSON under
 * that id. Events travel to the page without an id.
 */
#include "platform/web_bridge.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "platform/web_view.h"
#include "support/json_depth.h"

namespace tv::platform {

namespace {
// The resources are built into the program, so a missing one ends the process at once instead of
// leaving a page without its bridge.
QString read_resource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing resource %s", qPrintable(path));
  return QString::fromUtf8(file.readAll());
}

// Runs before the document's own scripts and in their world, so what it puts on `window` is there
// for them. It takes effect on documents created after the insertion.
QWebEngineScript document_script(const QString& name, const QString& source, bool on_sub_frames = false) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(on_sub_frames);
  return script;
}
}  // namespace

// Compact output with non-ASCII text kept as it is. Invalid bytes become U+FFFD, where the default
// handler would throw.
QString to_page_json(const BridgeJson& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, BridgeJson::error_handler_t::replace));
}

// The router is held by reference and must outlive the bridge; the page may go first, which
// empties `page_`.
WebBridge::WebBridge(const CommandRouter& router, QWebEnginePage* page, QObject* parent)
    : QObject(parent), router_(router), page_(page) {}

void WebBridge::attach(const QString& platform_name, const std::string& error_report_endpoint) {
  auto* channel = new QWebChannel(this);
  channel->registerObject(QStringLiteral("bridge"), this);
  page_->setWebChannel(channel, QWebEngineScript::MainWorld);
  QString shim = read_resource(QStringLiteral(":/tavelin/page_bridge.js"));
  shim.replace(QStringLiteral("__PLATFORM__"), platform_name);
  // The marker is replaced together with its quotes because the JSON text brings its own, with any
  // special characters escaped.
  shim.replace(QStringLiteral("\"__ERROR_REPORT_ENDPOINT__\""), to_page_json(error_report_endpoint));
  page_->scripts().insert(
      document_script(QStringLiteral("qwebchannel"), read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js"))));
  page_->scripts().insert(document_script(QStringLiteral("tavelin-bridge"), shim));
  // Every frame, the page's own and any that a script of it makes, stays where it is.
  page_->scripts().insert(
      document_script(QStringLiteral("tavelin-guard"), read_resource(QStringLiteral(":/tavelin/page_guard.js")), true));
}

void WebBridge::add_page_script(const QString& name, const QString& source) {
  page_->scripts().insert(document_script(name, source));
}

void WebBridge::emit_event(const std::string& name, const BridgeJson& payload) {
  emit event(QString::fromStdString(name), to_page_json(payload));
}

// The refusals below also answer under `id`, so the page can settle the call it made. With
// `bytesPayload` set, `argsJson` is ignored and the arguments stay null.
void WebBridge::request(int id, const QString& name, const QString& argsJson, bool bytesPayload) {
  // Only the program's own page may reach the host; any other is told so, so that no call waits.
  if (!page_ || !AppPage::is_own_url(page_->url())) {
    emit reply(id, false, to_page_json(Permissions::foreign_page_refusal(name.toStdString())));
    return;
  }
  CommandRequest request{name.toStdString(), nlohmann::json(), bytesPayload};
  if (!bytesPayload) {
    const std::string args = argsJson.toStdString();
    // Nesting is bounded on the raw text, before the parser builds a value from it.
    if (Status depth = check_json_depth(args); !depth) {
      emit reply(id, false, to_page_json("invalid arguments for command `" + request.name + "`: " + depth.error()));
      return;
    }
    // With exceptions off, malformed text such as "[1" yields a discarded value instead of a
    // throw.
    request.args = nlohmann::json::parse(args, nullptr, false);
    if (request.args.is_discarded()) {
      emit reply(id, false, to_page_json("invalid arguments for command `" + request.name + "`: not JSON text"));
      return;
    }
  }
  // The answer may come after the bridge is gone; the guarded pointer is then null and the answer
  // is dropped.
  QPointer<WebBridge> self(this);
  router_.handle(std::move(request), [self, id](const Answer& answer) {
    if (!self) return;
    emit self->reply(id, answer.ok(), to_page_json(answer.ok() ? answer.value() : BridgeJson(answer.error())));
  });
}

}  // namespace tv::platform
