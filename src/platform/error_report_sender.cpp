/*
 * Runs each post on a dedicated thread's event loop while the caller waits, up to a bound, for the
 * reply to finish. Work queued to the context object runs on that thread, so the network manager
 * is created, used and deleted there. Whether the post succeeded is not passed back.
 */
#include "platform/error_report_sender.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <condition_variable>
#include <mutex>

namespace tv::platform {

ErrorReportSender::ErrorReportSender() {
  thread_.setObjectName(QStringLiteral("error-reports"));
  thread_.start();
  context_ = new QObject;
  context_->moveToThread(&thread_);
  QMetaObject::invokeMethod(
      context_, [this] { network_ = new QNetworkAccessManager(context_); }, Qt::BlockingQueuedConnection);
}

ErrorReportSender::~ErrorReportSender() {
  // The context's deletion takes its child, the network manager, with it. The thread's loop must
  // still be running for this, so `quit` comes after.
  QMetaObject::invokeMethod(
      context_, [context = context_] { delete context; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void ErrorReportSender::send(const EnvelopeRequest& envelope, std::chrono::milliseconds bound) {
  // A panic of this thread itself could never see its report sent.
  if (QThread::currentThread() == &thread_) return;
  struct Delivery {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };
  // Shared with the reply's callback, which may run after `send` has timed out and returned.
  auto delivery = std::make_shared<Delivery>();
  const auto finish = [delivery] {
    std::lock_guard lock(delivery->mutex);
    delivery->done = true;
    delivery->ended.notify_all();
  };
  QMetaObject::invokeMethod(context_, [this, envelope, bound, finish] {
    QNetworkRequest request(QUrl(QString::fromStdString(envelope.url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader(QByteArrayLiteral("X-Sentry-Auth"), QByteArray::fromStdString(envelope.auth_header));
    request.setTransferTimeout(static_cast<int>(bound.count()));
    QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(envelope.body));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finish] {
      reply->deleteLater();
      finish();
    });
  });
  std::unique_lock lock(delivery->mutex);
  // The flag covers a reply that finishes before the wait begins, as well as spurious wake-ups.
  delivery->ended.wait_for(lock, bound, [&] { return delivery->done; });
}

}  // namespace tv::platform
