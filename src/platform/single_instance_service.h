#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "single_instance/single_instance.h"

class QLocalSocket;

namespace tv::platform {

// The single-instance service: the check of each launch, and in the first instance the socket
// that later launches hand their arguments to.
class SingleInstanceService {
 public:
  using SecondInstance = std::function<void(const HandOver& handover)>;

  // Runs before the QApplication exists. A launch that handed its arguments over ends here with
  // exit code 0, having touched no display, log or settings file; one whose hand-over got no
  // answer in time says so on standard error and ends with exit code 1.
  void start(std::string_view identifier, const std::vector<std::string>& arguments);

  // Once the event loop can serve it: the first instance listens, replacing a socket file left by
  // an instance that was killed. Each hand-over is passed to `on_second_instance` on the main thread.
  void listen(SecondInstance on_second_instance);

  // Whether this launch is the program's only instance.
  bool first() const { return instance_.outcome() == SingleInstance::Outcome::First; }

  // Closes the socket and lets go of the lock: at exit, and before a relaunch, so that the new
  // process is the first instance.
  void release();

 private:
  void accept();
  void read(QLocalSocket* socket, const std::shared_ptr<HandOverReader>& reader);

  SingleInstance instance_;
  std::unique_ptr<QLocalServer> server_;
  SecondInstance on_second_instance_;
};

}  // namespace tv::platform
