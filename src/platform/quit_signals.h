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
  explicit QuitSignals(std::function<void(int signal)> quit);
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  // Gives the signals back their default handling.
  ~QuitSignals();

 private:
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(int)> quit_;
};

}  // namespace tv::platform
