#pragma once

#include <QList>
#include <QSslCertificate>
#include <chrono>
#include <mutex>
#include <set>

#include "updates/download.h"
#include "updates/manifest.h"
#include "updates/updater.h"

class QNetworkReply;
class QNetworkRequest;

namespace tv::platform {

// The updater's HTTPS client: one QNetworkAccessManager per request on the calling worker thread,
// with no proxy. Certificates are checked against the system's store, or against `authorities`
// alone when they are given (the test build's own authority). Redirects are followed only from
// HTTPS to HTTPS, a few hops at most.
class QtUpdateNetwork : public UpdateNetwork {
 public:
  struct Limits {
    // A request that receives nothing for this long is given up.
    std::chrono::milliseconds stall_timeout = download_stall_timeout;
    // A download that has not ended after this long is given up, however steadily it drips.
    std::chrono::milliseconds download_time_limit = download_time_limit;
    // Likewise for the manifest.
    std::chrono::milliseconds manifest_time_limit = manifest_time_limit;
  };
  QtUpdateNetwork(std::string user_agent, QList<QSslCertificate> authorities, Limits limits);

  Expected<Reply> fetch_manifest(const std::string& url, std::size_t max_body) override;
  Status download(const std::string& url, const DownloadCallbacks& callbacks) override;

  // Aborts the requests in flight and refuses new ones; the program calls it as it quits, so that
  // no worker waits on a server any longer.
  void stop();

 private:
  // Runs one GET on this worker thread until its body has ended, a callback or a bound stopped it,
  // or `stop` aborted it.
  Status transfer(const char* what, QNetworkRequest request, const DownloadCallbacks& callbacks,
                  std::optional<std::chrono::milliseconds> time_limit);

  std::string user_agent_;
  QList<QSslCertificate> authorities_;
  Limits limits_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::set<QNetworkReply*> in_flight_;
};

}  // namespace tv::platform
