#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_host.h"

#ifdef TAVELIN_TEST_HOOKS
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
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

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// The updater of the test build trusts the test key (its secret key sits beside it in the tests),
// reaches the tests' own HTTPS server (TAVELIN_TEST_UPDATE_BASE, TAVELIN_TEST_UPDATE_CA), may give up
// a stalled download sooner (TAVELIN_TEST_DOWNLOAD_STALL_MS) or a slow one
// (TAVELIN_TEST_DOWNLOAD_TIME_LIMIT_MS), a slow manifest (TAVELIN_TEST_MANIFEST_TIME_LIMIT_MS) and, when
// TAVELIN_TEST_INSTALLER_LAUNCHES names a file, writes each installer launch to it as one JSON line
// {program, arguments} in place of starting it.
void add_update_hooks(tv::platform::TestHooks& hooks) {
  hooks.updater_public_key = TAVELIN_TEST_UPDATER_PUBLIC_KEY;
  hooks.update_base_address = environment("TAVELIN_TEST_UPDATE_BASE");
  hooks.update_authority_file = environment("TAVELIN_TEST_UPDATE_CA");
  if (const auto stall = environment("TAVELIN_TEST_DOWNLOAD_STALL_MS"))
    hooks.download_stall_timeout = std::chrono::milliseconds(std::stoi(*stall));
  if (const auto limit = environment("TAVELIN_TEST_DOWNLOAD_TIME_LIMIT_MS"))
    hooks.download_time_limit = std::chrono::milliseconds(std::stoi(*limit));
  if (const auto limit = environment("TAVELIN_TEST_MANIFEST_TIME_LIMIT_MS"))
    hooks.manifest_time_limit = std::chrono::milliseconds(std::stoi(*limit));
  const auto launches = environment("TAVELIN_TEST_INSTALLER_LAUNCHES");
  if (!launches) return;
  hooks.launch_installer = [file = *launches](const tv::InstallerLaunch& launch) -> tv::Status {
    std::ofstream out(file, std::ios::app);
    out << nlohmann::json{{"program", launch.program}, {"arguments", launch.arguments}}.dump() << "\n";
    out.flush();
    if (!out) return tv::Status::failure("the launch record cannot be written");
    return tv::success();
  };
}

// The test build only. Whole-program tests cannot drive a modal dialog, so they hand in its
// answers: TAVELIN_TEST_DIALOG_ANSWERS names a file with one answer per line, taken in turn;
// an empty line, or no line left, cancels. Its error reports go to the endpoints named by
// TAVELIN_TEST_HOST_ERROR_REPORT_DSN and TAVELIN_TEST_UI_ERROR_REPORT_DSN (a local stub's), and
// without them to a closed port on this machine, never to the service. The command "test_panic"
// raises a panic. TAVELIN_TEST_PAGE_SCRIPT names a script the page runs as it is created, so that
// a measurement sees the page from its first moment; TAVELIN_TEST_GUI_STALL_LOG names a file that
// gets each stall of the GUI thread's event loop.
tv::platform::TestHooks test_hooks() {
  tv::platform::TestHooks hooks;
  record_requests(hooks);
  add_update_hooks(hooks);
  hooks.panic_command = true;
  hooks.error_report_endpoints = tv::platform::ErrorReportEndpoints{
      environment("TAVELIN_TEST_HOST_ERROR_REPORT_DSN")
          .value_or("http://00000000000000000000000000000000@127.0.0.1:9/1"),
      environment("TAVELIN_TEST_UI_ERROR_REPORT_DSN").value_or("http://00000000000000000000000000000000@127.0.0.1:9/2"),
  };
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
  if (const char* script = std::getenv("TAVELIN_TEST_PAGE_SCRIPT"); script && *script) {
    std::ifstream in(script);
    hooks.page_script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  hooks.gui_stall_log = environment("TAVELIN_TEST_GUI_STALL_LOG");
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
