#pragma once

#include "printing/spooler.h"

namespace tv::platform {

// The system's CUPS scheduler (the one CUPS_SERVER or the client settings name), through libcups.
// Every call opens its own connection, so calls may run on several threads at once; a scheduler
// that does not connect or answer in time fails the call instead of holding it.
class CupsSpooler : public Spooler {
 public:
  Expected<std::vector<SpoolerPrinter>> list_printers() override;
  Expected<std::unique_ptr<SpoolerJob>> open_job(const std::string& printer) override;
};

}  // namespace tv::platform
