#include "error_reporting/reporter.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "build_config.h"
#include "error_reporting/envelope.h"
#include "error_reporting/personal_data.h"
#include "logging/panic.h"

namespace tv {

namespace {

std::atomic<std::shared_ptr<const ErrorReporter>> process_reporter;

void report_through_process_reporter(const std::string& message) {
  auto frames = capture_stack();
  if (const auto reporter = process_reporter.load()) reporter->report_panic(message, std::move(frames));
}

}  // namespace

ErrorReporter::ErrorReporter(Dsn dsn, BeforeSend before_send, std::weak_ptr<EnvelopeSender> sender, std::string home)
    : dsn_(std::move(dsn)), before_send_(std::move(before_send)), sender_(std::move(sender)), home_(std::move(home)) {}

void ErrorReporter::report_panic(const std::string& message, std::vector<StackFrame> frames) const {
  // Held first: while the sending thread lives, so do the services that the hook reads.
  const auto sender = sender_.lock();
  if (!sender) return;
  const auto now = std::chrono::system_clock::now();
  nlohmann::json event = build_panic_event(new_event_id(), PanicReport{message, std::move(frames), now},
                                           loaded_images(), system_context());
  remove_personal_data(event, home_);
  auto passed = before_send_(std::move(event));
  if (!passed) return;
  sender->send(EnvelopeRequest{envelope_url(dsn_), auth_header(dsn_, reporter_client_name()),
                               event_envelope(*passed, dsn_, now)},
               report_delivery_bound);
}

std::string reporter_client_name() {
  return std::string("tavelin.native/") + build::version;
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

void install_process_reporter(std::shared_ptr<const ErrorReporter> reporter) {
  process_reporter.store(std::move(reporter));
  set_panic_reporter(&report_through_process_reporter);
}

}  // namespace tv
