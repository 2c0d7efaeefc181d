#include <csignal>
#include <string>
#include <vector>

#include "platform/application.h"

int main(int argc, char** argv) {
  // A closed standard output must not end the process; the logger reports the failed write.
  std::signal(SIGPIPE, SIG_IGN);
  // Qt removes its own options from argv; the set-up step must see every argument.
  std::vector<std::string> arguments(argv, argv + argc);
  return tv::platform::run(argc, argv, std::move(arguments));
}
