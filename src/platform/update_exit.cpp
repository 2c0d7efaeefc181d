#include "platform/update_exit.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <future>

#include "logging/logging.h"
#include "platform/web_view.h"
#include "settings/settings_store.h"

namespace tv::platform {

namespace {

// How long the exit for an installer waits for running and queued saves.
constexpr int exit_wait_ms = 10000;

// Waits until no worker of the pool runs a task but the caller's own (the saves among them).
void wait_for_other_workers(std::chrono::milliseconds longest) {
  const auto end = std::chrono::steady_clock::now() + longest;
  while (QThreadPool::globalInstance()->activeThreadCount() > 1 && std::chrono::steady_clock::now() < end)
    QThread::msleep(10);
}

// Asks the page to hand in what the user typed and to let its saves and prints end; returns once
// it has, or once the window's wait for it is over. Called off the main thread.
void let_page_hand_in(const QPointer<MainWindow>& window, const bool& quitting) {
  std::promise<void> handed_in;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        if (window && !quitting)
          window->hand_in_then([&handed_in] { handed_in.set_value(); });
        else
          handed_in.set_value();
      },
      Qt::QueuedConnection);
  handed_in.get_future().wait();
}

}  // namespace

std::function<Status(const InstallerLaunch& launch, const std::function<void()>& after_start)> start_and_exit_for(
    UpdateExitParts parts) {
  return [&settings = parts.settings, &single_instance = parts.single_instance, &launcher = parts.launcher,
          &quitting = parts.quitting, &identifier = parts.identifier, &arguments = parts.arguments,
          hand_over = std::move(parts.hand_over),
          &window = parts.window](const InstallerLaunch& launch, const std::function<void()>& after_start) {
    // The page hands in what the user typed (and its saves and prints end) first.
    let_page_hand_in(window, quitting);
    // Should a launch have taken the lock meanwhile, this one hands its arguments to it and ends.
    const auto take_lock_again = [&] {
      single_instance.start(identifier, arguments);
      single_instance.listen(hand_over);
    };
    std::promise<Status> started;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          if (quitting) return started.set_value(Status::failure("the program is quitting"));
          wait_for_other_workers(std::chrono::milliseconds(exit_wait_ms));
          settings.save_all();
          single_instance.release();
          Status result = launcher.start(launch);
          if (!result) take_lock_again();
          started.set_value(std::move(result));
        },
        Qt::QueuedConnection);
    if (Status result = started.get_future().get(); !result) return result;
    // Off the main thread: the window stays drawn while the new version starts.
    const Status running = launcher.wait_until_running();
    std::promise<void> handled;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          if (running) {
            after_start();
            log_info(target::app, "👋 APP - Exiting: the new version has started");
            _exit(0);
          }
          take_lock_again();
          handled.set_value();
        },
        Qt::QueuedConnection);
    handled.get_future().get();
    return running;
  };
}

}  // namespace tv::platform
