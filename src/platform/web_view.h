#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>
#include <QWidget>
#include <functional>

#include "app/app_commands.h"
#include "app/context.h"
#include "assets/assets.h"
#include "documents/document_text.h"

class QWebEngineView;
class QWebEngineProfile;

namespace tv::platform {

inline constexpr const char* page_scheme = "tavelin";
inline constexpr const char* page_origin = "tavelin://localhost";

// Registers the page's scheme; must run before the QApplication exists.
void register_page_scheme();

// Keeps the page's script source as it is in memory (QTWEBENGINE_CHROMIUM_FLAGS); must run before
// the web engine starts.
void keep_page_script_uncompressed();

// When the web engine is told not to use the GPU, the window composes the page's frames in
// software too (QT_QUICK_BACKEND), unless the user chose a backend; must run before the
// QApplication exists.
void compose_in_software_without_gpu();

// Answers the web view's requests from the compiled-in asset table; unknown paths get the page.
// Under the document-text path it hands the program's own page a kept document text, once.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // `error_report_endpoint` is the interface's error-report address, empty when there is none:
  // the page's policy lets it reach that origin and no other.
  AssetSchemeHandler(const AssetProvider& assets, std::shared_ptr<DocumentTextStore> document_texts,
                     const std::string& error_report_endpoint, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  void reply_document_text(QWebEngineUrlRequestJob* job, std::string_view token);

  const AssetProvider& assets_;
  std::shared_ptr<DocumentTextStore> document_texts_;
  std::string content_security_policy_;
};

// The page of the program's own origin: it never navigates elsewhere and opens no windows.
class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;
  static bool is_own_url(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  // The interface asks nothing through script dialogs; one a script opens is answered at once
  // (no, nothing typed), since a dialog's nested event loop would outlive a window that a quit
  // takes down meanwhile.
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& preset, QString* answer) override;
};

// The window "main": hidden until the interface asks to be shown.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(const AppContext& context, QWebEngineProfile* profile);
  AppPage* page() const { return page_; }
  QWebEngineView* view() const { return view_; }
  // Asked on every close request; false keeps the window open.
  std::function<bool()> may_close;

  // Once set, a close of the window (its close button, the window manager) is first put to the
  // page through `ask_page`, which hands in what the user typed, lets its save end and then
  // calls `close_without_asking`. A page that has not done so within `page_close_timeout` is
  // closed anyway, so that a stuck page never keeps the window open.
  void ask_page_before_closing(std::function<void()> ask_page);
  void close_without_asking();
  static constexpr std::chrono::milliseconds page_close_timeout{5000};

  // Before the program ends without closing the window (a restart into a new version), the page
  // is asked through `ask_page` to hand in what the user typed and let its saves and prints end;
  // `then` runs once it has said so through `page_handed_in`, after `page_close_timeout`, or as
  // the window goes, whichever comes first.
  void ask_page_before_ending(std::function<void()> ask_page);
  void hand_in_then(std::function<void()> then);
  void page_handed_in();
  ~MainWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* view_;
  AppPage* page_;
  std::function<void()> ask_page_;
  bool close_allowed_ = false;
  QTimer* page_close_timer_;
  std::function<void()> ask_hand_in_;
  std::vector<std::function<void()>> after_hand_in_;
  QTimer* hand_in_timer_;
};

class QtWindowService : public WindowService {
 public:
  explicit QtWindowService(QWidget* window) : window_(window) {}
  Status show() override;
  Status focus() override;
  void request_focus() override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace tv::platform
