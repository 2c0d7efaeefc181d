#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/expected.h"

namespace tv {

// What the document saves of this run have come to, for the close of the window: how many are
// running, when the last one ended, and the failure of each document whose latest save failed.
// Saves report from worker threads; the window asks on the main thread.
class SaveTracker {
 public:
  using Clock = std::chrono::steady_clock;

  void started(const std::string& path);
  void ended(const std::string& path, const Status& result, Clock::time_point now = Clock::now());
  // The text that a failed save of `path` could not write, kept until a save of the path succeeds.
  void keep_unsaved(const std::string& path, std::string text);
  // The kept texts of the documents whose latest save failed, by path.
  std::map<std::string, std::string> unsaved_texts() const;

  struct Snapshot {
    int running = 0;
    Clock::time_point last_end{};
    // "<path>: <reason>" for each document whose latest save failed, by path.
    std::vector<std::string> failures;
  };
  Snapshot snapshot() const;

 private:
  mutable std::mutex mutex_;
  int running_ = 0;
  Clock::time_point last_end_{};
  std::map<std::string, std::string> failures_;
  std::map<std::string, std::string> unsaved_;
};

// How long a close waits for saves to end, and how long no save must have run before it goes
// on: the interface sends the newest text of a document as soon as the save before it ends.
struct CloseWaits {
  std::chrono::milliseconds longest{10000};
  std::chrono::milliseconds settled{300};
};

enum class CloseStep {
  // Nothing unsaved: close now.
  Close,
  // A save runs, or one ended only just now: ask again shortly.
  Wait,
  // The latest save of a document failed (or the wait ran out): the user decides.
  Ask,
};

// The next step of a close asked for at `asked` and looked at again at `now`.
CloseStep next_close_step(const SaveTracker::Snapshot& saves, SaveTracker::Clock::time_point asked,
                          SaveTracker::Clock::time_point now, const CloseWaits& waits = {});

// The question put to the user for `saves` when the next step is Ask; a close that goes on keeps
// the unsaved changes in recovery files.
std::string close_question(const SaveTracker::Snapshot& saves);

}  // namespace tv
