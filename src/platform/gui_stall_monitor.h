#pragma once

#include <QObject>
#include <QTimer>
#include <fstream>
#include <string>

#include "support/stall_detector.h"

namespace tv::platform {

// Watches the GUI thread's event loop with a short timer and appends each stall of 50 ms or more
// to a file as one JSON line (see stall_json_line), as it happens. For measurements only.
class GuiStallMonitor : public QObject {
 public:
  explicit GuiStallMonitor(const std::string& file, QObject* parent = nullptr);

 private:
  void on_tick();

  QTimer timer_;
  StallDetector detector_;
  ClockPair origin_;
  std::ofstream out_;
};

}  // namespace tv::platform
