#include "platform/close_guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "logging/logging.h"

namespace tv::platform {

CloseGuard::CloseGuard(QWidget* window, const SaveTracker& saves, Ask ask, KeepUnsaved keep_unsaved)
    : window_(window), saves_(saves), ask_(std::move(ask)), keep_unsaved_(std::move(keep_unsaved)) {
  retry_.setSingleShot(true);
  retry_.setInterval(50);
  QObject::connect(&retry_, &QTimer::timeout, [this] {
    if (window_) window_->close();
  });
}

bool CloseGuard::may_close() {
  // A second request while the question is open is the same close.
  if (asking_) return false;
  const auto now = SaveTracker::Clock::now();
  if (!asked_) asked_ = now;
  const auto saves = saves_.snapshot();
  switch (next_close_step(saves, *asked_, now)) {
    case CloseStep::Wait:
      if (!retry_.isActive()) retry_.start();
      return false;
    case CloseStep::Close: asked_.reset(); return true;
    case CloseStep::Ask: break;
  }
  asked_.reset();
  const std::string question = close_question(saves);
  log_warn(target::app, "⚠️ APP - Closing with unsaved changes: " + question);
  bool close = quitting_;
  if (!close) {
    asking_ = true;
    close = ask_(question);
    asking_ = false;
    // A quit signal that came while the question was open put it away: the quit goes on.
    close = close || quitting_;
  }
  log_info(target::app, close ? "🚪 APP - Closing anyway" : "🚪 APP - The window stays open");
  if (close) keep_unsaved_();
  return close;
}

bool CloseGuard::quit_without_asking() {
  quitting_ = true;
  if (!asking_) return false;
  if (QWidget* question = QApplication::activeModalWidget()) question->close();
  return true;
}

bool ask_in_message_box(QWidget* window, const std::string& question) {
  // On the heap as the window's child, so that the window's deletion while the box waits for an
  // answer deletes it once.
  QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Unsaved changes"),
                                              QString::fromStdString(question), QMessageBox::NoButton, window);
  QAbstractButton* close = box->addButton(QStringLiteral("Close anyway"), QMessageBox::DestructiveRole);
  box->setDefaultButton(box->addButton(QStringLiteral("Keep the window open"), QMessageBox::RejectRole));
  box->exec();
  if (!box) return false;
  const bool closing = box->clickedButton() == close;
  delete box.data();
  return closing;
}

}  // namespace tv::platform
