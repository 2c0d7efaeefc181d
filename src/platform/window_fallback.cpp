/*
 * Arms a fallback on the page's next finished load, successful or not: if the window is still
 * hidden once the grace has passed, it is shown with a warning.
 */
#include "platform/window_fallback.h"

#include <QTimer>

#include "logging/logging.h"

namespace tv::platform {

void show_window_unless_asked(MainWindow& window, WindowService& service) {
  // Single shot, so a later reload arms nothing; `service` is captured by reference and must
  // outlive `window`.
  QObject::connect(
      window.page(), &QWebEnginePage::loadFinished, &window,
      [&window, &service](bool loaded) {
        QTimer::singleShot(show_window_grace, &window, [&window, &service, loaded] {
          if (window.isVisible()) return;
          const std::string seconds = std::to_string(show_window_grace.count());
          log_warn(target::application,
                   loaded ? "⚠️ APPLICATION - The interface did not ask for the window within " + seconds +
                                " seconds of loading the page; showing it"
                          : "⚠️ APPLICATION - The page failed to load; showing the window after " + seconds +
                                " seconds");
          show_window(service);
        });
      },
      Qt::SingleShotConnection);
}

}  // namespace tv::platform
