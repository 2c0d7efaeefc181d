#include "platform/update_network.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <memory>

namespace tv::platform {

namespace {

std::unique_ptr<QNetworkAccessManager> make_manager() {
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  return manager;
}

// Waits on this worker thread until the reply has finished.
void wait_for(QNetworkReply* reply) {
  if (reply->isFinished()) return;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
}

std::optional<int> status_of(QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

}  // namespace

QtUpdateNetwork::QtUpdateNetwork(std::string user_agent, QList<QSslCertificate> authorities,
                                 std::chrono::milliseconds stall_timeout)
    : user_agent_(std::move(user_agent)), authorities_(std::move(authorities)), stall_timeout_(stall_timeout) {}

namespace {

QNetworkRequest make_request(const std::string& url, const char* accept, const std::string& user_agent,
                             const QList<QSslCertificate>& authorities) {
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  request.setRawHeader("Accept", accept);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(user_agent));
  if (!authorities.isEmpty()) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(authorities);
    request.setSslConfiguration(configuration);
  }
  return request;
}

}  // namespace

Expected<UpdateNetwork::Reply> QtUpdateNetwork::fetch_manifest(const std::string& url) {
  auto manager = make_manager();
  std::unique_ptr<QNetworkReply> reply(manager->get(make_request(url, "application/json", user_agent_, authorities_)));
  wait_for(reply.get());
  const auto status = status_of(reply.get());
  if (!status) return Expected<Reply>::failure(reply->errorString().toStdString());
  return Reply{*status, reply->readAll().toStdString()};
}

Status QtUpdateNetwork::download(const std::string& url, const DownloadCallbacks& callbacks) {
  auto manager = make_manager();
  QNetworkRequest request = make_request(url, "application/octet-stream", user_agent_, authorities_);
  // Qt aborts the transfer when no bytes arrive for this long.
  request.setTransferTimeout(static_cast<int>(stall_timeout_.count()));
  std::unique_ptr<QNetworkReply> reply(manager->get(request));
  Status result = success();
  bool responded = false;
  bool stopped = false;
  const auto stop = [&](Status failure) {
    result = std::move(failure);
    stopped = true;
    reply->abort();
  };
  const auto respond = [&] {
    if (responded || stopped) return;
    const auto status = status_of(reply.get());
    if (!status) return;
    responded = true;
    const QByteArray length = reply->rawHeader("Content-Length");
    const std::optional<std::string> header =
        reply->hasRawHeader("Content-Length") ? std::optional(length.toStdString()) : std::nullopt;
    if (Status accepted = callbacks.on_response(*status, header); !accepted) stop(std::move(accepted));
  };
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, respond);
  QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
    respond();
    if (stopped || !responded) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    if (Status taken = callbacks.on_chunk(std::string_view(chunk.constData(), chunk.size())); !taken)
      stop(std::move(taken));
  });
  wait_for(reply.get());
  if (stopped) return result;
  respond();
  if (stopped) return result;
  if (reply->error() == QNetworkReply::OperationCanceledError)
    return Status::failure("the download stalled: nothing arrived for " + std::to_string(stall_timeout_.count()) +
                           " ms");
  if (reply->error() != QNetworkReply::NoError) return Status::failure(reply->errorString().toStdString());
  // What arrived after the last readyRead.
  if (const QByteArray rest = reply->readAll(); !rest.isEmpty())
    if (Status taken = callbacks.on_chunk(std::string_view(rest.constData(), rest.size())); !taken) return taken;
  return success();
}

}  // namespace tv::platform
