#include "logging/panic.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tv {

namespace {

std::atomic<PanicReporter> panic_reporter{nullptr};
std::atomic<std::thread::id> reporting_thread{};

}  // namespace

void set_panic_reporter(PanicReporter reporter) {
  panic_reporter.store(reporter);
}

void panic(const std::string& message) {
  const std::string line = message + "\n";
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
  std::thread::id none;
  const auto self = std::this_thread::get_id();
  if (reporting_thread.compare_exchange_strong(none, self)) {
    if (const auto reporter = panic_reporter.load()) reporter(message);
  } else if (none != self) {
    // The first panic's report is bounded; its thread ends the process.
    std::this_thread::sleep_for(std::chrono::seconds(10));
  }
  std::_Exit(panic_exit_code);
}

}  // namespace tv
