#include "platform/single_instance_service.h"

#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "logging/logging.h"

namespace tv::platform {

void SingleInstanceService::start(std::string_view identifier, const std::vector<std::string>& arguments) {
  instance_ = SingleInstance::check(runtime_folder(), identifier, arguments);
  if (instance_.outcome() == SingleInstance::Outcome::HandedOver) std::exit(0);
  if (instance_.outcome() == SingleInstance::Outcome::NoAnswer) {
    std::fprintf(
        stderr, "The program is already running but did not answer within %lld seconds.\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(handover_answer_timeout).count()));
    std::exit(1);
  }
}

void SingleInstanceService::listen(SecondInstance on_second_instance) {
  if (!instance_.problem().empty())
    log_warn(target::app, "⚠️ APP - Single instance unavailable: " + instance_.problem());
  if (instance_.outcome() != SingleInstance::Outcome::First) return;
  on_second_instance_ = std::move(on_second_instance);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString path = QString::fromStdString(instance_.socket().string());
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    log_warn(target::app, "⚠️ APP - Single instance unavailable: cannot listen on " + instance_.socket().string() +
                              ": " + server_->errorString().toStdString());
    server_.reset();
    return;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
}

void SingleInstanceService::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Only the user's own launches may hand over; anyone else is cut off before a byte is read.
    if (peer_uid(static_cast<int>(socket->socketDescriptor())) != getuid()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A launch sends its frame at once; a connection that sends nothing, or stops halfway, would
    // otherwise hold its descriptor for the rest of the run.
    QTimer::singleShot(handover_read_timeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    auto reader = std::make_shared<HandOverReader>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] { read(socket, reader); });
    read(socket, reader);
  }
}

void SingleInstanceService::read(QLocalSocket* socket, const std::shared_ptr<HandOverReader>& reader) {
  const QByteArray bytes = socket->readAll();
  const auto state = reader->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (state == HandOverReader::State::Reading) return;
  if (state == HandOverReader::State::Complete) {
    const HandOver handover = decode_handover_data(reader->data());
    for (const auto& argument : handover.not_text)
      log_warn(target::app, "⚠️ APP - Handed-over argument is not UTF-8 text, its open is refused: " + argument);
    on_second_instance_(handover);
  }
  // Every frame is answered once, also one with another marker or too large to read; the second
  // launch waits for that answer before it ends. Whatever follows the frame is not read.
  QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
  socket->write("\x01", 1);
  socket->flush();
  socket->disconnectFromServer();
}

void SingleInstanceService::release() {
  server_.reset();
  instance_.release();
}

}  // namespace tv::platform
