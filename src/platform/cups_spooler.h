#pragma once

#include "printing/spooler.h"

namespace tv::platform {

// The system's CUPS scheduler (the one CUPS_SERVER or the client settings name), through libcups.
// Every call opens its own connection, so calls may run on several threads at once; a scheduler
// that does not connect or answer by the deadline fails the call instead of holding it.
class CupsSpooler : public Spooler {
 public:
  SpoolerResult<std::vector<SpoolerPrinter>> list_printers(SpoolerDeadline deadline) override;
  SpoolerResult<std::unique_ptr<SpoolerJob>> open_job(const std::string& printer, SpoolerDeadline deadline) override;
};

}  // namespace tv::platform
