/*
 * Counts the running saves and holds the latest failure and the unsaved text of each path under
 * one mutex; the close of the window is then decided on a copied snapshot, without the lock. Each
 * `started` needs one `ended`, or the count never returns to zero and a close can only end in a
 * question.
 */
#include "documents/save_tracker.h"

namespace tv {

void SaveTracker::started(const std::string&) {
  std::lock_guard lock(mutex_);
  ++running_;
}

void SaveTracker::ended(const std::string& path, const Status& result, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  --running_;
  last_end_ = now;
  if (result) {
    failures_.erase(path);
    unsaved_.erase(path);
  } else {
    failures_[path] = result.error();
  }
}

void SaveTracker::keep_unsaved(const std::string& path, std::string text) {
  std::lock_guard lock(mutex_);
  unsaved_.insert_or_assign(path, std::move(text));
}

std::map<std::string, std::string> SaveTracker::unsaved_texts() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> texts;
  // Text and failure arrive by separate calls, so a text counts only while its path has a failure
  // as well.
  for (const auto& [path, text] : unsaved_)
    if (failures_.contains(path)) texts.emplace(path, text);
  return texts;
}

SaveTracker::Snapshot SaveTracker::snapshot() const {
  std::lock_guard lock(mutex_);
  Snapshot snapshot{running_, last_end_, {}};
  for (const auto& [path, reason] : failures_) snapshot.failures.push_back(path + ": " + reason);
  return snapshot;
}

CloseStep next_close_step(const SaveTracker::Snapshot& saves, SaveTracker::Clock::time_point asked,
                          SaveTracker::Clock::time_point now, const CloseWaits& waits) {
  // With the default waits, a save that ended 200 ms ago still gives Wait, and at 300 ms the
  // failures decide. Saves that keep following one another give Ask once 10000 ms have passed
  // since `asked`.
  const bool settled = saves.running == 0 && now - saves.last_end >= waits.settled;
  if (!settled) return now - asked >= waits.longest ? CloseStep::Ask : CloseStep::Wait;
  return saves.failures.empty() ? CloseStep::Close : CloseStep::Ask;
}

std::string close_question(const SaveTracker::Snapshot& saves) {
  std::string text;
  if (saves.running > 0) text = "A document is still being saved.\n";
  for (const auto& failure : saves.failures) text += "The last save failed: " + failure + "\n";
  return text +
         "Changes made since the last successful save will be kept in a recovery file in the program's data "
         "folder. Close anyway?";
}

}  // namespace tv
