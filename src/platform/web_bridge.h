#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "bridge/command_router.h"

class QWebEnginePage;

namespace tv::platform {

// The object the page talks to over the web channel: requests in, replies and events out.
class WebBridge : public QObject {
  Q_OBJECT
 public:
  WebBridge(const CommandRouter& router, QWebEnginePage* page, QObject* parent);

  // Installs the channel and the page scripts that build `window.__TAVELIN__` on it, with the
  // platform's name and the interface's error-report endpoint placed in it.
  void attach(const QString& platform_name, const std::string& error_report_endpoint);
  // One more script run at the page's creation, after the bridge's own.
  void add_page_script(const QString& name, const QString& source);
  void emit_event(const std::string& name, const BridgeJson& payload);

 public slots:
  void request(int id, const QString& name, const QString& argsJson, bool bytesPayload);

 signals:
  void reply(int id, bool ok, const QString& valueJson);
  void event(const QString& name, const QString& payloadJson);

 private:
  const CommandRouter& router_;
  QPointer<QWebEnginePage> page_;
};

// JSON text for the page; text that is not valid UTF-8 is repaired rather than refused.
QString to_page_json(const BridgeJson& value);

}  // namespace tv::platform
