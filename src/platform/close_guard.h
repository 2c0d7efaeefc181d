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

  // Keeps the unsaved changes of the failed saves somewhere, as a close goes on without them.
  using KeepUnsaved = std::function<void()>;

  CloseGuard(QWidget* window, const SaveTracker& saves, Ask ask, KeepUnsaved keep_unsaved);

  // From the window's close event: whether it may close now. When it may not yet, the guard
  // closes the window again itself once the saves have ended.
  bool may_close();

  // A quit that asks no one (a quit signal): the closes from now on keep the unsaved changes and
  // go on without a question, and a question open now is put away. Answers whether one was
  // open, whose close then goes on by itself.
  bool quit_without_asking();

 private:
  QPointer<QWidget> window_;
  const SaveTracker& saves_;
  Ask ask_;
  KeepUnsaved keep_unsaved_;
  bool quitting_ = false;
  std::optional<SaveTracker::Clock::time_point> asked_;
  bool asking_ = false;
  QTimer retry_;
};

// The question as a message box of `window`.
bool ask_in_message_box(QWidget* window, const std::string& question);

}  // namespace tv::platform
