#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tv::platform {

// SIGTERM (logout, a service manager), SIGINT and SIGHUP end the program as a normal quit: the
// handler only writes the signal's number to a pipe, and the event loop calls `quit` with it on
// the main thread. One instance per process, created once the application object exists.
class QuitSignals {
 public:
  // Takes the signals over from now on, first thing in the process: a signal that comes before
  // the event loop runs waits in the pipe for it, instead of ending the process by its default.
  static void catch_early();

  explicit QuitSignals(std::function<void(int signal)> quit);
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  // Gives the signals back their default handling.
  ~QuitSignals();

  // Calls `quit` now for each signal that has come and not been handled yet.
  void deliver_pending();

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(int)> quit_;
};

}  // namespace tv::platform
