/*
 * Checks what a request to close should do while saves run, have ended or have failed. Each row of
 * a table is replayed on a SaveTracker with made-up times, and the tracker's snapshot goes to
 * next_close_step. The other tests check the question put to the user and which unsaved texts the
 * tracker holds on to.
 */
#include "documents/save_tracker.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using std::chrono::milliseconds;
using Clock = SaveTracker::Clock;

// One save to replay. `ok` has no effect while ended_at_ms is -1, as the tracker is then told only
// of the start.
struct Save {
  const char* path;
  bool ok;
  int ended_at_ms;  // -1: still running
};

// The times count in milliseconds from the same zero as the ends of the saves. `failures` is
// checked whatever the step is, so a row that waits can still list one.
struct CloseCase {
  const char* name;
  std::vector<Save> saves;
  int asked_at_ms;
  int now_ms;
  CloseStep step;
  std::vector<std::string> failures;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.name;
}

class CloseSteps : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseSteps, WaitForRunningSavesAndAskAfterAFailedOne) {
  const auto& c = GetParam();
  // Every time in a case is this one reading plus an offset, so a wait of 10 s is tested without
  // sleeping.
  const Clock::time_point zero = Clock::now();
  const auto at = [zero](int ms) { return zero + milliseconds(ms); };
  SaveTracker tracker;
  for (const auto& save : c.saves) {
    tracker.started(save.path);
    if (save.ended_at_ms >= 0)
      tracker.ended(save.path, save.ok ? success() : Status::failure("No space left on device (os error 28)"),
                    at(save.ended_at_ms));
  }
  const auto snapshot = tracker.snapshot();
  EXPECT_EQ(next_close_step(snapshot, at(c.asked_at_ms), at(c.now_ms)), c.step);
  EXPECT_EQ(snapshot.failures, c.failures);
}

// The snapshot joins path and reason, as in "/a.tvl: No space left on device (os error 28)".
const std::string full = ": No space left on device (os error 28)";

// A running save comes before a failed one: FailedWhileAnotherRuns waits and does not ask yet. A
// save that ended 100 ms ago still waits, while one that ended 5000 ms ago closes. The rows give
// 100 ms as still waiting and 10000 ms as too long, but do not fix the limit between them.
// GoogleTest needs the case names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseSteps,
    testing::Values(
        CloseCase{"NoSaveYet", {}, 0, 0, CloseStep::Close, {}},
        CloseCase{"SavedLongAgo", {{"/a.tvl", true, 0}}, 5000, 5000, CloseStep::Close, {}},
        CloseCase{"OneRunning", {{"/a.tvl", true, -1}}, 0, 100, CloseStep::Wait, {}},
        // The interface sends the next text as soon as the save before it has ended.
        CloseCase{"OneEndedJustNow", {{"/a.tvl", true, 1000}}, 1000, 1100, CloseStep::Wait, {}},
        CloseCase{"RunningTooLong", {{"/a.tvl", true, -1}}, 0, 10000, CloseStep::Ask, {}},
        CloseCase{"LastFailed", {{"/a.tvl", false, 0}}, 1000, 1000, CloseStep::Ask, {"/a.tvl" + full}},
        CloseCase{"FailedThenSaved", {{"/a.tvl", false, 0}, {"/a.tvl", true, 10}}, 1000, 1000, CloseStep::Close, {}},
        CloseCase{"AnotherDocumentSaved",
                  {{"/a.tvl", false, 0}, {"/b.tvl", true, 10}},
                  1000,
                  1000,
                  CloseStep::Ask,
                  {"/a.tvl" + full}},
        CloseCase{"FailedWhileAnotherRuns",
                  {{"/a.tvl", false, 0}, {"/b.tvl", true, -1}},
                  1000,
                  1000,
                  CloseStep::Wait,
                  {"/a.tvl" + full}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloseQuestion, NamesEachFailedDocumentAndItsReason) {
  SaveTracker tracker;
  tracker.started("/a.tvl");
  // The reason names the path itself, so the path stands twice in the question expected below.
  tracker.ended("/a.tvl", Status::failure("/a.tvl is read-only"));
  EXPECT_EQ(close_question(tracker.snapshot()),
            "The last save failed: /a.tvl: /a.tvl is read-only\n"
            "Changes made since the last successful save will be kept in a recovery file in the program's data "
            "folder. Close anyway?");
}

TEST(SaveTracker, KeepsTheUnsavedTextOfEachDocumentWhoseLatestSaveFailed) {
  SaveTracker tracker;
  // Replays a save in the order the tracker is told of it: the text is handed over before the
  // failed end is reported.
  const auto save = [&tracker](const std::string& path, const std::string& text, bool ok) {
    tracker.started(path);
    if (!ok) tracker.keep_unsaved(path, text);
    tracker.ended(path, ok ? success() : Status::failure("read-only"));
  };
  save("/a.tvl", "[1]", false);
  save("/b.tvl", "[2]", false);
  save("/a.tvl", "[3]", false);
  EXPECT_EQ(tracker.unsaved_texts(), (std::map<std::string, std::string>{{"/a.tvl", "[3]"}, {"/b.tvl", "[2]"}}));
  // A save that succeeds drops the text "[2]" held for its own document and leaves that of
  // "/a.tvl" alone.
  save("/b.tvl", "[4]", true);
  EXPECT_EQ(tracker.unsaved_texts(), (std::map<std::string, std::string>{{"/a.tvl", "[3]"}}));
}

}  // namespace
}  // namespace tv
