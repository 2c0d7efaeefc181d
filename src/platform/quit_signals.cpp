#include "platform/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tv::platform {

namespace {

constexpr int quit_signals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t write_end = -1;

void on_signal(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t ignored = ::write(write_end, &number, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int signal)> quit) : quit_(std::move(quit)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  write_end = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char number = 0;
    while (::read(pipe_[0], &number, 1) == 1) quit_(number);
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : quit_signals) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
  for (const int signal : quit_signals) std::signal(signal, SIG_DFL);
  write_end = -1;
  notifier_.reset();
  for (const int fd : pipe_)
    if (fd >= 0) ::close(fd);
}

}  // namespace tv::platform
