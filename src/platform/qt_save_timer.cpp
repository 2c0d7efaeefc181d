#include "platform/qt_save_timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "bridge/command_router.h"

namespace tv::platform {

namespace {

// A single-shot QTimer of the main thread. The callback is shared with the connection, so a
// timeout that is already queued when the owner goes away finds no dangling pointer.
class QtSaveTimer : public SaveTimer {
 public:
  QtSaveTimer() : timer_(new QTimer(QCoreApplication::instance())), fire_(std::make_shared<std::function<void()>>()) {
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, [fire = fire_] {
      if (*fire) (*fire)();
    });
  }
  ~QtSaveTimer() override {
    // The owner may go away on another thread; the timer is deleted on its own.
    if (timer_) timer_->deleteLater();
  }
  void restart(std::chrono::milliseconds delay, std::function<void()> fire) override {
    *fire_ = std::move(fire);
    if (timer_) timer_->start(delay);
  }
  void stop() override {
    if (timer_) timer_->stop();
  }

 private:
  QPointer<QTimer> timer_;
  std::shared_ptr<std::function<void()>> fire_;
};

}  // namespace

SaveScheduling qt_save_scheduling() {
  return SaveScheduling{
      .make_timer = [] { return std::make_unique<QtSaveTimer>(); },
      .run_on_worker = CommandRouter::thread_pool_runner(),
  };
}

}  // namespace tv::platform
