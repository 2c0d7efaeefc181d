#include <csignal>
#include <string>
#include <vector>

#include "platform/run_host.h"

#ifdef TAVELIN_TEST_HOOKS
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

// The test build only. Whole-program tests see what the host was asked, and what a command's
// arguments were as the host read them: TAVELIN_TEST_REQUEST_LOG names a file that gets one JSON
// line {"name", "args"} per command request.
void record_requests(tv::platform::TestHooks& hooks) {
  const char* file = std::getenv("TAVELIN_TEST_REQUEST_LOG");
  if (!file || !*file) return;
  auto out = std::make_shared<std::ofstream>(file, std::ios::app);
  hooks.request_observer = [out](const tv::CommandRequest& request) {
    *out << nlohmann::json{{"name", request.name}, {"args", request.args}}.dump() << std::endl;
  };
}

// The test build only. Whole-program tests cannot drive a modal dialog, so they hand in its
// answers: TAVELIN_TEST_DIALOG_ANSWERS names a file with one answer per line, taken in turn;
// an empty line, or no line left, cancels. Its error reports go to the endpoints named by
// TAVELIN_TEST_HOST_ERROR_REPORT_DSN and TAVELIN_TEST_UI_ERROR_REPORT_DSN (a local stub's), and
// without them to a closed port on this machine, never to the service. The command "test_panic"
// raises a panic.
tv::platform::TestHooks test_hooks() {
  tv::platform::TestHooks hooks;
  record_requests(hooks);
  hooks.panic_command = true;
  const auto endpoint = [](const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return std::string(value && *value ? value : otherwise);
  };
  hooks.error_report_endpoints = tv::platform::ErrorReportEndpoints{
      endpoint("TAVELIN_TEST_HOST_ERROR_REPORT_DSN", "http://00000000000000000000000000000000@127.0.0.1:9/1"),
      endpoint("TAVELIN_TEST_UI_ERROR_REPORT_DSN", "http://00000000000000000000000000000000@127.0.0.1:9/2"),
  };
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
