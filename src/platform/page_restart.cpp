/*
 * Page requests keep the remembered document path current, and the end of the render process uses
 * it: a notice is stored, the path is handed to `reopen_` and the same URL is loaded. The new page
 * then collects the notice through the command.
 */
#include "platform/page_restart.h"

#include "bridge/command_args.h"
#include "logging/logging.h"

namespace tv::platform {

PageRestart::PageRestart(std::function<void(const std::string& path)> reopen) : reopen_(std::move(reopen)) {}

void PageRestart::note(const CommandRequest& request) {
  const char* key = request.name == "open_document_text"      ? "path"
                    : request.name == "save_document_changes" ? "filePath"
                                                              : nullptr;
  if (!key) return;
  // A request whose path can't be read leaves the earlier document in place.
  if (auto path = read_path(request, key)) document_ = std::move(path.value());
}

std::optional<std::string> PageRestart::notice_for(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code,
                                                   bool document_reopened) {
  std::string what;
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus: return std::nullopt;
    case QWebEnginePage::AbnormalTerminationStatus: what = "ended abnormally"; break;
    case QWebEnginePage::CrashedTerminationStatus: what = "crashed"; break;
    case QWebEnginePage::KilledTerminationStatus: what = "was killed"; break;
  }
  // For example, a crash with exit code 11 and no document gives "The window's page crashed (exit
  // code 11) and was loaded again."
  return "The window's page " + what + " (exit code " + std::to_string(exit_code) + ") and was loaded again" +
         (document_reopened ? "; the document was opened again from its file." : ".");
}

void PageRestart::watch(QWebEnginePage* page, QUrl url) {
  // Without this, a second call would leave two handlers, each loading its own page.
  QObject::disconnect(watching_);
  watching_ = QObject::connect(
      page, &QWebEnginePage::renderProcessTerminated, page,
      [this, page, url = std::move(url)](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
        const auto notice = notice_for(status, exit_code, document_.has_value());
        if (!notice) return;
        log_error(target::app, "💥 APP - " + *notice);
        notice_ = notice;
        // Must come before the load, so that the path is already set when the new page starts.
        if (document_) reopen_(*document_);
        page->load(url);
      });
}

std::optional<std::string> PageRestart::take_notice() {
  // Emptied as it is read, so one restart is told only once.
  return std::exchange(notice_, std::nullopt);
}

void install_page_restart_notice(CommandRouter& router, PageRestart& restart) {
  router.add_command("take_page_restart_notice", RunsOn::MainThread, [&restart](const CommandRequest&) -> Answer {
    const auto notice = restart.take_notice();
    return notice ? nlohmann::json(*notice) : nlohmann::json(nullptr);
  });
}

}  // namespace tv::platform
