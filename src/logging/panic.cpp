/*
 * The message goes out unbuffered; _Exit then skips destructors and atexit handlers.
 */
#include "logging/panic.h"

#include <unistd.h>

#include <cstdlib>

namespace tv {

void panic(const std::string& message) {
  const std::string line = message + "\n";
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
  std::_Exit(panic_exit_code);
}

}  // namespace tv
