#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "documents/save_tracker.h"

namespace tv::platform {

// Holds back the close of the main window while a document save runs (for a bounded time), and
// asks the user before a close that would lose the edits of a failed save. Every way of closing
// (the window's button, a quit signal) goes through the window's close event and so through here.
class CloseGuard {
 public:
  // Puts the question to the user; true closes anyway.
  using Ask = std::function<bool(const std::string& question)>;

  CloseGuard(QWidget* window, const SaveTracker& saves, Ask ask);

  // From the window's close event: whether it may close now. When it may not yet, the guard
  // closes the window again itself once the saves have ended.
  bool may_close();

 private:
  QPointer<QWidget> window_;
  const SaveTracker& saves_;
  Ask ask_;
  std::optional<SaveTracker::Clock::time_point> asked_;
  bool asking_ = false;
  QTimer retry_;
};

// The question as a message box of `window`.
bool ask_in_message_box(QWidget* window, const std::string& question);

}  // namespace tv::platform
