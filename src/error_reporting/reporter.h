#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "error_reporting/dsn.h"
#include "error_reporting/event.h"

namespace tv {

// One envelope on its way to the service.
struct EnvelopeRequest {
  std::string url;
  std::string auth_header;
  std::string body;
};

// Delivers envelopes from a thread of its own.
class EnvelopeSender {
 public:
  virtual ~EnvelopeSender() = default;
  // Returns once the service has answered or could not be reached, or once `bound` has passed.
  // A refused or lost envelope is not retried.
  virtual void send(const EnvelopeRequest& request, std::chrono::milliseconds bound) = 0;
};

// What the platform hands the set-up step for the host's error reporting.
struct ErrorReportingSetup {
  std::string endpoint;
  // Lives as long as the program's event loop, and ends before the services the consent test
  // reads; reports made later are dropped.
  std::weak_ptr<EnvelopeSender> sender;
};

// How long a panic waits for its report before the process ends.
inline constexpr std::chrono::milliseconds report_delivery_bound{3000};

// The host's client: turns a panic into a fatal event, asks the before-send hook, and sends what
// the hook lets through. It keeps no consent of its own.
class ErrorReporter {
 public:
  using BeforeSend = std::function<std::optional<nlohmann::json>(nlohmann::json event)>;

  ErrorReporter(Dsn dsn, BeforeSend before_send, std::weak_ptr<EnvelopeSender> sender, std::string home);

  // Reports a panic of the calling thread, whose stack is `frames` (innermost first).
  void report_panic(const std::string& message, std::vector<StackFrame> frames) const;

 private:
  const Dsn dsn_;
  const BeforeSend before_send_;
  const std::weak_ptr<EnvelopeSender> sender_;
  const std::string home_;
};

// The client's name and version, as the service's statistics show them.
std::string reporter_client_name();

// The user's home folder, which reports never show.
std::string home_folder();

// From now on every panic of the process is reported through `reporter`.
void install_process_reporter(std::shared_ptr<const ErrorReporter> reporter);

}  // namespace tv
