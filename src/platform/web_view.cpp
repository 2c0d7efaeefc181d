#include "platform/web_view.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QWindow>
#include <string_view>
#include <utility>

#include "logging/logging.h"
#include "support/engine_flags.h"
#include "support/page_policy.h"

namespace tv::platform {

void keep_page_script_uncompressed() {
  // The engine compresses long strings left unused for a while, the page's script among them,
  // and decompresses the whole script (10 to 25 ms) when it next compiles a function of it: in
  // the first press of a key whose handling runs code not run before, such as the first commit.
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          QByteArray::fromStdString(with_disabled_feature(flags.toStdString(), "CompressParkableStrings")));
}

void compose_in_software_without_gpu() {
  // Without the GPU the engine draws its frames on the CPU; composing them through OpenGL, which
  // is then emulated on the CPU as well, costs the window's first appearance 100 to 200 ms.
  if (!has_switch(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(), "--disable-gpu")) return;
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return;
  qputenv("QT_QUICK_BACKEND", "software");
}

void register_page_scheme() {
  QWebEngineUrlScheme scheme(page_scheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const AssetProvider& assets, std::shared_ptr<DocumentTextStore> document_texts,
                                       const std::string& error_report_endpoint, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      assets_(assets),
      document_texts_(std::move(document_texts)),
      content_security_policy_(page_content_security_policy(error_report_endpoint)) {}

namespace {
// The page with its policy in the head, ahead of every script and style it loads.
std::string with_policy(std::string page, const std::string& policy) {
  const auto head = page.find("<head>");
  if (head == std::string::npos) return page;
  page.insert(head + 6, "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">");
  return page;
}
}  // namespace

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (!AppPage::is_own_url(job->requestUrl())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  std::string path = job->requestUrl().path(QUrl::FullyEncoded).toStdString();
  if (path.starts_with(document_text_path)) {
    reply_document_text(job, std::string_view(path).substr(document_text_path.size()));
    return;
  }
  if (path.empty() || path == "/") path = "/index.html";
  auto bytes = assets_.get(path);
  if (!bytes) {
    path = "/index.html";
    bytes = assets_.get(path);
  }
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(
      QByteArray::fromStdString(path == "/index.html" ? with_policy(*bytes, content_security_policy_) : *bytes));
  job->reply(QByteArray(mime_type_for(path).data(), static_cast<qsizetype>(mime_type_for(path).size())), buffer);
}

void AssetSchemeHandler::reply_document_text(QWebEngineUrlRequestJob* job, std::string_view token) {
  // A document's text goes only to a fetch by the program's own page.
  if (job->initiator() != QUrl(page_origin) || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto text = document_texts_->take(token);
  if (!text) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The job owns the buffer; the engine streams it from there, off this thread.
  auto* buffer = new QBuffer(job);
  buffer->setData(std::move(*text));
  job->reply(QByteArrayLiteral("application/json; charset=utf-8"), buffer);
}

bool AppPage::is_own_url(const QUrl& url) {
  return url.scheme() == page_scheme && url.host() == "localhost";
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  if (is_own_url(url)) return true;
  // Without the address, which may carry anything the page was given.
  log_info(target::app, "Refused a navigation away from the program's page");
  return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
  return nullptr;
}

void AppPage::javaScriptAlert(const QUrl&, const QString&) {
  log_info(target::app, "Answered a script's alert of the page without showing it");
}

bool AppPage::javaScriptConfirm(const QUrl&, const QString&) {
  log_info(target::app, "Answered a script's confirm of the page with no");
  return false;
}

bool AppPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
  log_info(target::app, "Answered a script's prompt of the page with nothing");
  return false;
}

MainWindow::MainWindow(const AppContext& context, QWebEngineProfile* profile)
    : view_(new QWebEngineView(this)), page_(new AppPage(profile, view_)) {
  setWindowTitle(QString::fromStdString(context.window.title));
  const QImage icon(context.window_icon_rgba.data(), 32, 32, QImage::Format_RGBA8888);
  setWindowIcon(QIcon(QPixmap::fromImage(icon.copy())));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setPage(page_);
  // Files dropped from the desktop are never handed to the page, which would navigate to them.
  view_->setAcceptDrops(false);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  resize(context.window.width, context.window.height);
  if (context.window.maximized) setWindowState(Qt::WindowMaximized);
  page_close_timer_ = new QTimer(this);
  page_close_timer_->setSingleShot(true);
  page_close_timer_->setInterval(page_close_timeout);
  connect(page_close_timer_, &QTimer::timeout, this, [this] {
    log_warn(target::app, "⚠️ APP - The page did not answer the close request in time; closing the window");
    close_without_asking();
  });
  hand_in_timer_ = new QTimer(this);
  hand_in_timer_->setSingleShot(true);
  hand_in_timer_->setInterval(page_close_timeout);
  connect(hand_in_timer_, &QTimer::timeout, this, [this] {
    log_warn(target::app, "⚠️ APP - The page did not hand in its work in time; going on without it");
    page_handed_in();
  });
}

MainWindow::~MainWindow() {
  page_handed_in();
}

void MainWindow::ask_page_before_closing(std::function<void()> ask_page) {
  ask_page_ = std::move(ask_page);
}

void MainWindow::ask_page_before_ending(std::function<void()> ask_page) {
  ask_hand_in_ = std::move(ask_page);
}

void MainWindow::hand_in_then(std::function<void()> then) {
  if (!ask_hand_in_) return then();
  after_hand_in_.push_back(std::move(then));
  // One request answers every wait that comes while it is out.
  if (hand_in_timer_->isActive()) return;
  hand_in_timer_->start();
  ask_hand_in_();
}

void MainWindow::page_handed_in() {
  hand_in_timer_->stop();
  for (auto& then : std::exchange(after_hand_in_, {})) then();
}

void MainWindow::close_without_asking() {
  close_allowed_ = true;
  page_close_timer_->stop();
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // First the page hands in the text being typed and lets its saves end; it then closes the window
  // through close_without_asking.
  if (!close_allowed_ && ask_page_) {
    event->ignore();
    // A second close while the page is at work changes nothing.
    if (page_close_timer_->isActive()) return;
    page_close_timer_->start();
    ask_page_();
    return;
  }
  // Then what the host knows of the saves decides: wait for one in flight, ask after a failed one.
  if (may_close && !may_close()) {
    // The next close asks the page again, which may have new text by then.
    close_allowed_ = false;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

Status QtWindowService::show() {
  if (!window_) return Status::failure("the window no longer exists");
  // The web view creates the native window early, and that window does not take the widget's
  // maximized state by itself: hand it over before the first map.
  if (QWindow* handle = window_->windowHandle(); handle && !handle->isVisible())
    handle->setWindowStates(window_->windowState());
  window_->show();
  return success();
}

void QtWindowService::request_focus() {
  // A hidden or minimized window is left alone: Qt would keep the request and act on it when the
  // window is next shown, long after the second launch asked.
  if (window_ && window_->isVisible() && !window_->isMinimized()) window_->activateWindow();
}

Status QtWindowService::focus() {
  if (!window_) return Status::failure("the window no longer exists");
  window_->raise();
  window_->activateWindow();
  return success();
}

}  // namespace tv::platform
