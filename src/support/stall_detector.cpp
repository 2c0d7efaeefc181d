/*
 * Turns the times at which a periodic timer ran into stall reports, and a report into a line of
 * JSON. A detector remembers just the previous tick.
 */
#include "support/stall_detector.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tv {

StallDetector::StallDetector(Clock::duration interval, Clock::duration threshold)
    : interval_(interval), threshold_(threshold) {}

std::optional<Stall> StallDetector::tick(Clock::time_point now) {
  const auto last = last_tick_;
  last_tick_ = now;
  if (!last) return std::nullopt;
  const auto due = *last + interval_;
  // With an interval of 100 ms and a threshold of 50 ms, a tick 180 ms after the last reports 80
  // ms.
  if (now - due < threshold_) return std::nullopt;
  return Stall{.start = due, .duration = now - due};
}

ClockPair ClockPair::now() {
  return {std::chrono::steady_clock::now(), std::chrono::system_clock::now()};
}

std::string stall_json_line(const Stall& stall, const ClockPair& origin) {
  using Milliseconds = std::chrono::duration<double, std::milli>;
  const auto wall_start = origin.wall.time_since_epoch() + (stall.start - origin.steady);
  const auto rounded = [](Milliseconds value) { return std::round(value.count() * 1000) / 1000; };
  return nlohmann::json{{"start", rounded(wall_start)}, {"duration", rounded(stall.duration)}}.dump() + "\n";
}

}  // namespace tv
