/*
 * Carries quit signals over one process-wide pipe, a byte per signal, from the handler to the
 * socket notifier, which drains it on the event loop. Set-up runs once; the constructor repeats
 * the call harmlessly.
 */
#include "platform/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tv::platform {

namespace {

constexpr int quit_signals[] = {SIGTERM, SIGINT, SIGHUP};
int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t write_end = -1;

void on_signal(int signal) {
  // The interrupted code may be about to read `errno`, which `write` can change.
  const int saved = errno;
  const char number = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t ignored = ::write(write_end, &number, 1);
  errno = saved;
}

}  // namespace

void QuitSignals::catch_early() {
  if (signal_pipe[0] >= 0) return;
  // Non-blocking, so `deliver_pending` stops at an empty pipe instead of hanging. If this fails,
  // the signals keep their default handling.
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  write_end = signal_pipe[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : quit_signals) ::sigaction(signal, &action, nullptr);
}

QuitSignals::QuitSignals(std::function<void(int signal)> quit) : quit_(std::move(quit)) {
  catch_early();
  if (signal_pipe[0] < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { deliver_pending(); });
}

void QuitSignals::deliver_pending() {
  char number = 0;
  while (signal_pipe[0] >= 0 && ::read(signal_pipe[0], &number, 1) == 1) quit_(number);
}

QuitSignals::~QuitSignals() {
  // Handlers go before the pipe, so a later signal doesn't write to a closed descriptor.
  for (const int signal : quit_signals) std::signal(signal, SIG_DFL);
  write_end = -1;
  notifier_.reset();
  for (int& fd : signal_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace tv::platform
