#include <csignal>
#include <string>
#include <vector>

#include "platform/run_host.h"

#ifdef TAVELIN_TEST_HOOKS
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The test build only. Whole-program tests cannot drive a modal dialog, so they hand in its
// answers: TAVELIN_TEST_DIALOG_ANSWERS names a file with one answer per line, taken in turn;
// an empty line, or no line left, cancels. TAVELIN_TEST_PAGE_SCRIPT names a script the page runs
// as it is created, so that a measurement sees the page from its first moment.
tv::platform::TestHooks test_hooks() {
  tv::platform::TestHooks hooks;
  if (const char* script = std::getenv("TAVELIN_TEST_PAGE_SCRIPT"); script && *script) {
    std::ifstream in(script);
    hooks.page_script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
