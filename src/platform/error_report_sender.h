#pragma once

#include <QThread>

#include "error_reporting/reporter.h"

class QNetworkAccessManager;

namespace tv::platform {

// The host client's sending thread: posts envelopes over HTTP(S) from a thread of its own, so a
// panicking thread (the main one included) can wait for its report.
class ErrorReportSender final : public EnvelopeSender {
 public:
  ErrorReportSender();
  ~ErrorReportSender() override;
  ErrorReportSender(const ErrorReportSender&) = delete;
  ErrorReportSender& operator=(const ErrorReportSender&) = delete;

  void send(const EnvelopeRequest& request, std::chrono::milliseconds bound) override;

 private:
  QThread thread_;
  // Lives in the thread and owns the network manager there.
  QObject* context_ = nullptr;
  QNetworkAccessManager* network_ = nullptr;
};

}  // namespace tv::platform
