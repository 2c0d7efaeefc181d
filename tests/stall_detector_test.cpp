#include "support/stall_detector.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tv {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(StallDetector, ReportsLateTicksFromWhenTheTickWasDue) {
  struct Step {
    int at_ms;
    std::optional<int> stall_start_ms;
    int stall_ms;
  };
  // A timer every 5 ms, stalls of 50 ms and more.
  const std::vector<Step> steps = {
      {0, std::nullopt, 0},     // the first tick has nothing to compare with
      {5, std::nullopt, 0},     // on time
      {59, std::nullopt, 0},    // 49 ms late: under the threshold
      {114, 64, 50},            // exactly at the threshold
      {119, std::nullopt, 0},   // on time again
      {1124, 124, 1000},        // a long stall, measured from the tick that was due
      {1126, std::nullopt, 0},  // early
  };
  StallDetector detector(milliseconds(5), milliseconds(50));
  const auto origin = Clock::time_point(milliseconds(10'000));
  for (const auto& step : steps) {
    SCOPED_TRACE(step.at_ms);
    const auto stall = detector.tick(origin + milliseconds(step.at_ms));
    ASSERT_EQ(stall.has_value(), step.stall_start_ms.has_value());
    if (!stall) continue;
    EXPECT_EQ(stall->start, origin + milliseconds(*step.stall_start_ms));
    EXPECT_EQ(stall->duration, milliseconds(step.stall_ms));
  }
}

TEST(StallDetector, WritesStallsOnTheWallClock) {
  const ClockPair origin{Clock::time_point(milliseconds(500)),
                         std::chrono::system_clock::time_point(milliseconds(1'700'000'000'000))};
  const Stall stall{Clock::time_point(milliseconds(750)) + std::chrono::microseconds(125),
                    milliseconds(62) + std::chrono::microseconds(500)};
  const std::string line = stall_json_line(stall, origin);
  ASSERT_EQ(line.back(), '\n');
  const auto json = nlohmann::json::parse(line);
  EXPECT_DOUBLE_EQ(json.at("start").get<double>(), 1'700'000'000'250.125);
  EXPECT_DOUBLE_EQ(json.at("duration").get<double>(), 62.5);
}

}  // namespace
}  // namespace tv
