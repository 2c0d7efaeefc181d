#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>
#include <optional>
#include <string>

#include "bridge/command_router.h"

namespace tv::platform {

// A page whose process ends (it crashed, ran out of memory or was killed) leaves a blank window
// that saves nothing. This loads the interface again, with the document the page last opened or
// saved as its start-up document, and keeps a notice of what happened for the new page.
class PageRestart {
 public:
  // `reopen` makes the path the start-up document of the next load.
  explicit PageRestart(std::function<void(const std::string& path)> reopen);

  // From every request of the page: the document it opens or saves is the one a new load opens.
  void note(const CommandRequest& request);
  // Watches `page`, which shows `url`, from now on.
  void watch(QWebEnginePage* page, QUrl url);
  // The notice of the last restart, once; nothing when there is none.
  std::optional<std::string> take_notice();

  // What a notice says for a process's end, or nothing for an end that is no failure.
  static std::optional<std::string> notice_for(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code,
                                               bool document_reopened);

 private:
  std::function<void(const std::string&)> reopen_;
  std::optional<std::string> document_;
  std::optional<std::string> notice_;
  QMetaObject::Connection watching_;
};

// `take_page_restart_notice`: the page's one call at its start, answering the notice or null.
void install_page_restart_notice(CommandRouter& router, PageRestart& restart);

}  // namespace tv::platform
