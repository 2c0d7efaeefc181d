#include <csignal>
#include <string>
#include <vector>

#include "platform/run_host.h"

#ifdef TAVELIN_TEST_HOOKS
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>

namespace {

// The test build only. Whole-program tests cannot drive a modal dialog, so they hand in its
// answers: TAVELIN_TEST_DIALOG_ANSWERS names a file with one answer per line, taken in turn;
// an empty line, or no line left, cancels.
tv::platform::TestHooks test_hooks() {
  tv::platform::TestHooks hooks;
  // TAVELIN_TEST_CLOSE_ANSWERS: one letter per question before closing with unsaved changes,
  // taken in turn: "c" closes anyway, anything else keeps the window open; none left closes.
  if (const char* close = std::getenv("TAVELIN_TEST_CLOSE_ANSWERS")) {
    auto answers = std::make_shared<std::string>(close);
    hooks.close_answer = [answers](const std::string&) {
      if (answers->empty()) return true;
      const bool close_anyway = answers->front() == 'c';
      answers->erase(0, 1);
      return close_anyway;
    };
  }
  const char* file = std::getenv("TAVELIN_TEST_DIALOG_ANSWERS");
  if (!file || !*file) return hooks;
  auto answers = std::make_shared<std::deque<std::string>>();
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) answers->push_back(line);
  hooks.dialog_answer = [answers] {
    if (answers->empty()) return std::string();
    std::string answer = answers->front();
    answers->pop_front();
    return answer;
  };
  return hooks;
}

}  // namespace
#endif

int main(int argc, char** argv) {
  // A closed standard output must not end the process; the logger reports the failed write.
  std::signal(SIGPIPE, SIG_IGN);
  // Qt removes its own options from argv; the set-up step must see every argument.
  std::vector<std::string> arguments(argv, argv + argc);
#ifdef TAVELIN_TEST_HOOKS
  return tv::platform::run(argc, argv, std::move(arguments), test_hooks());
#else
  return tv::platform::run(argc, argv, std::move(arguments));
#endif
}
