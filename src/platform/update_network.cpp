/*
 * Runs the updater's GET requests on the calling worker thread and blocks until each has ended.
 * Both fetches build a request and hand it to one transfer loop, which spins a local event loop,
 * follows redirects itself and passes the status and then the body chunks to callbacks that can
 * end the transfer. The stop flag and the set of replies in flight are shared with the thread that
 * calls `stop`, so both are touched only under the mutex.
 */
#include "platform/update_network.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

#include "updates/transfer_bounds.h"

namespace tv::platform {

namespace {

std::unique_ptr<QNetworkAccessManager> make_manager() {
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  return manager;
}

// Empty until a status line has arrived, and for a request that failed without any HTTP answer.
std::optional<int> status_of(QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

QNetworkRequest make_request(const std::string& url, const char* accept, const std::string& user_agent,
                             const QList<QSslCertificate>& authorities, std::chrono::milliseconds stall_timeout) {
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  request.setRawHeader("Accept", accept);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(user_agent));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Qt aborts the transfer when no bytes arrive for this long.
  request.setTransferTimeout(static_cast<int>(stall_timeout.count()));
  // The given authorities replace the system's rather than join them; the other TLS settings stay
  // at Qt's defaults.
  if (!authorities.isEmpty()) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(authorities);
    request.setSslConfiguration(configuration);
  }
  return request;
}

// Cuts to tenths and drops a zero tenth: 1250 ms gives 12 tenths and "1.2 s", 30000 ms gives 300
// tenths and "30 s".
std::string seconds_text(std::chrono::milliseconds duration) {
  const auto tenths = duration.count() / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

QtUpdateNetwork::QtUpdateNetwork(std::string user_agent, QList<QSslCertificate> authorities, Limits limits)
    : user_agent_(std::move(user_agent)), authorities_(std::move(authorities)), limits_(limits) {}

// Holding the mutex keeps the listed replies alive during the loop, since a worker must take it to
// unlist a reply before deleting it.
void QtUpdateNetwork::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  // Each reply belongs to its worker's event loop; the abort is run there.
  for (QNetworkReply* reply : in_flight_) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

Status QtUpdateNetwork::transfer(const char* what, QNetworkRequest request, const DownloadCallbacks& callbacks,
                                 std::optional<std::chrono::milliseconds> time_limit) {
  // Declared before `reply` so that it is destroyed after it: the manager is the parent of its
  // replies and would otherwise delete the same one a second time.
  auto manager = make_manager();
  std::optional<Status> ended;
  std::unique_ptr<QNetworkReply> reply;
  // Ends the transfer with `failure` (the first one counts).
  const auto end_with = [&](Status failure) {
    if (ended) return;
    // Set before the abort, which emits `finished` and can re-enter the handlers below; they see
    // `ended` and do nothing.
    ended = std::move(failure);
    if (reply) reply->abort();
  };
  QTimer deadline;
  // Started once, ahead of the loop, so the limit covers all redirects together and not each hop.
  if (time_limit) {
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      end_with(Status::failure(std::string(what) + " did not end within " + seconds_text(*time_limit)));
    });
    deadline.start(*time_limit);
  }
  // Redirects are followed here rather than by Qt, which loses the final answer's status after one.
  RedirectBound redirects;
  for (;;) {
    reply.reset(manager->get(request));
    {
      // The check and the insertion share one lock: `stop` either finds this reply in the set or
      // has already set the flag seen here, so no request slips between.
      std::lock_guard lock(mutex_);
      if (stopped_) return Status::failure("the program is quitting");
      in_flight_.insert(reply.get());
    }
    // Takes the reply off the set on every way out of this round, `continue` included, and before
    // `reply` is reset or destroyed, so `stop` never meets a deleted one.
    struct Unlist {
      QtUpdateNetwork& network;
      QNetworkReply* reply;
      ~Unlist() {
        std::lock_guard lock(network.mutex_);
        network.in_flight_.erase(reply);
      }
    } unlist{*this, reply.get()};

    std::optional<QUrl> redirect;
    bool responded = false;
    // Settles once per reply whether it is a redirect or the final answer. Interim 1xx statuses
    // are passed over; a 304, or a 302 without a Location, goes to the callbacks as an answer.
    const auto respond = [&] {
      if (responded || redirect || ended) return;
      const auto status = status_of(reply.get());
      if (!status || *status < 200) return;
      if (((*status >= 301 && *status <= 303) || *status == 307 || *status == 308) && reply->hasRawHeader("Location")) {
        // A relative Location is resolved against the current address: "/b" received for "/a"
        // stays on the same host.
        redirect = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        // Its body is never read: Qt would keep all of it, however long it goes on.
        reply->abort();
        return;
      }
      responded = true;
      const std::optional<std::string> length = reply->hasRawHeader("Content-Length")
                                                    ? std::optional(reply->rawHeader("Content-Length").toStdString())
                                                    : std::nullopt;
      if (Status accepted = callbacks.on_response(*status, length); !accepted) end_with(std::move(accepted));
    };
    // The status has to be accepted before any body byte is passed on, hence `respond` first.
    // Until then the bytes stay in the reply.
    const auto take = [&] {
      respond();
      if (ended || !responded) return;
      const QByteArray chunk = reply->readAll();
      if (chunk.isEmpty()) return;
      if (Status taken = callbacks.on_chunk(std::string_view(chunk.constData(), chunk.size())); !taken)
        end_with(std::move(taken));
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, respond);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, take);
    // A reply that has already finished will not emit `finished` again, and the loop would wait
    // for it forever.
    if (!reply->isFinished()) {
      QEventLoop loop;
      QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
      loop.exec();
    }
    // The order of these checks matters: a refusal and a redirect both abort the reply, and the
    // cancel error that leaves would be reported below as a stall.
    if (ended) return *ended;
    if (redirect) {
      if (Status followed = redirects.follow(redirect->scheme().toStdString()); !followed) return followed;
      request.setUrl(*redirect);
      continue;
    }
    // An error status is an answer: the callbacks have seen it.
    const auto error = reply->error();
    // Qt reports a 404 or 503 as an error too. With the answer already given to the callbacks,
    // such a transfer still ends in success, and the caller judges the status.
    const bool status_error =
        responded && ((error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError) ||
                      (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
    // A cancel that is neither a refusal nor a redirect comes from `stop` or from the stall
    // timeout; the flag tells which.
    if (error == QNetworkReply::OperationCanceledError) {
      std::lock_guard lock(mutex_);
      if (stopped_) return Status::failure("the program is quitting");
      return Status::failure(std::string(what) + " stalled: nothing arrived for " +
                             std::to_string(limits_.stall_timeout.count()) + " ms");
    }
    // A connection that breaks halfway fails here, even though the callbacks have taken earlier
    // chunks.
    if (error != QNetworkReply::NoError && !status_error) return Status::failure(reply->errorString().toStdString());
    // What arrived after the last readyRead.
    take();
    if (ended) return *ended;
    if (!responded) return Status::failure("the server sent no answer");
    return success();
  }
}

// The callbacks refer to locals of this call, which works because `transfer` returns only when it
// is done with them. A 404 comes back as a reply with that status, not as a failure.
Expected<UpdateNetwork::Reply> QtUpdateNetwork::fetch_manifest(const std::string& url, std::size_t max_body) {
  Reply reply;
  BodyLimit limit("the manifest", max_body);
  const DownloadCallbacks callbacks{
      .on_response = [&](int status, const std::optional<std::string>& content_length) -> Status {
        reply.status = status;
        return limit.announced(content_length);
      },
      .on_chunk = [&](std::string_view chunk) -> Status {
        // Counted before it is appended, so a refused chunk never reaches the body, whatever
        // length was announced.
        if (Status taken = limit.take(chunk.size()); !taken) return taken;
        reply.body.append(chunk);
        return success();
      },
  };
  const Status fetched =
      transfer("the manifest", make_request(url, "application/json", user_agent_, authorities_, limits_.stall_timeout),
               callbacks, limits_.manifest_time_limit);
  if (!fetched) return Expected<Reply>::failure(fetched.error());
  return reply;
}

Status QtUpdateNetwork::download(const std::string& url, const DownloadCallbacks& callbacks) {
  return transfer("the download",
                  make_request(url, "application/octet-stream", user_agent_, authorities_, limits_.stall_timeout),
                  callbacks, limits_.download_time_limit);
}

}  // namespace tv::platform
