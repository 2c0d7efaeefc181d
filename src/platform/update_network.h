#pragma once

#include <QList>
#include <QSslCertificate>
#include <chrono>

#include "updates/download.h"
#include "updates/updater.h"

namespace tv::platform {

// The updater's HTTPS client: one QNetworkAccessManager per request on the calling worker thread,
// with no proxy. Certificates are checked against the system's store, or against `authorities`
// alone when they are given (the test build's own authority).
class QtUpdateNetwork : public UpdateNetwork {
 public:
  QtUpdateNetwork(std::string user_agent, QList<QSslCertificate> authorities,
                  std::chrono::milliseconds stall_timeout = download_stall_timeout);

  Expected<Reply> fetch_manifest(const std::string& url) override;
  Status download(const std::string& url, const DownloadCallbacks& callbacks) override;

 private:
  std::string user_agent_;
  QList<QSslCertificate> authorities_;
  std::chrono::milliseconds stall_timeout_;
};

}  // namespace tv::platform
