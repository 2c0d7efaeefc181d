#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tv {

// A span in which a thread's event loop could not run a timer that was due: from the moment the
// timer was due to the moment it ran.
struct Stall {
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration duration;
};

// Finds an event loop's stalls from the ticks of a timer it runs every `interval`. A tick that
// comes `interval` + d after the one before shows the loop busy for at least d; stalls shorter
// than `threshold` are not reported.
class StallDetector {
 public:
  using Clock = std::chrono::steady_clock;

  StallDetector(Clock::duration interval, Clock::duration threshold);

  // Takes one tick; answers the stall that ended with it, if any.
  std::optional<Stall> tick(Clock::time_point now);

 private:
  Clock::duration interval_;
  Clock::duration threshold_;
  std::optional<Clock::time_point> last_tick_;
};

// One steady-clock time and the wall-clock time it was, to place steady times on the wall clock.
struct ClockPair {
  std::chrono::steady_clock::time_point steady;
  std::chrono::system_clock::time_point wall;

  static ClockPair now();
};

// A stall as one JSON line {"start": wall-clock milliseconds since the epoch, "duration":
// milliseconds}, both with microseconds, so that a reader can compare it with its own clock.
std::string stall_json_line(const Stall& stall, const ClockPair& origin);

}  // namespace tv
