/*
 * Passes the time of each 5 ms timer tick to the detector and writes out any stall it returns,
 * with the clock pair taken at construction as the origin for the line.
 */
#include "platform/gui_stall_monitor.h"

#include <chrono>

namespace tv::platform {

namespace {
constexpr std::chrono::milliseconds tick_interval{5};
constexpr std::chrono::milliseconds stall_threshold{50};
}  // namespace

GuiStallMonitor::GuiStallMonitor(const std::string& file, QObject* parent)
    : QObject(parent), detector_(tick_interval, stall_threshold), origin_(ClockPair::now()), out_(file, std::ios::app) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(tick_interval);
  connect(&timer_, &QTimer::timeout, this, &GuiStallMonitor::on_tick);
  timer_.start();
}

void GuiStallMonitor::on_tick() {
  const auto stall = detector_.tick(StallDetector::Clock::now());
  // Flushed line by line, so stalls already written survive an abrupt end.
  if (stall) out_ << stall_json_line(*stall, origin_) << std::flush;
}

}  // namespace tv::platform
