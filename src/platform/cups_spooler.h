#pragma once

#include <mutex>

#include "printing/spooler.h"

namespace tv::platform {

// The system's CUPS scheduler (the one CUPS_SERVER or the client settings name), through libcups.
// Every call opens its own connection, and the calls take turns: a listing and a job's requests
// made at the same moment on two threads each waited out the deadline, while each alone answers
// in milliseconds. A job holds its turn until it ends. A scheduler that does not connect or
// answer by the deadline, or a turn not had by then, fails the call instead of holding it.
class CupsSpooler : public Spooler {
 public:
  SpoolerResult<std::vector<SpoolerPrinter>> list_printers(SpoolerDeadline deadline) override;
  SpoolerResult<std::unique_ptr<SpoolerJob>> open_job(const std::string& printer, SpoolerDeadline deadline) override;

 private:
  std::timed_mutex turn_;
};

}  // namespace tv::platform
