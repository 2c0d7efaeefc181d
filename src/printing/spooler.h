#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/expected.h"

namespace tv {

// One printer as the system's print spooler describes it.
struct SpoolerPrinter {
  std::string name;  // the queue's name, with "/instance" for a printer instance
  bool is_default = false;
  int state = 3;                     // the IPP printer state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons;  // the state reasons, without "none"
  bool accepting = true;             // whether the queue takes new jobs
};

// One raw job on its own connection to the spooler; the connection ends with the object.
// Every failure carries the spooler's own text.
class SpoolerJob {
 public:
  virtual ~SpoolerJob() = default;
  virtual Status create(const std::string& title) = 0;
  // Starts the job's only document, sent raw: the spooler passes the bytes on unchanged.
  virtual Status start_document(const std::string& title) = 0;
  // Answers how many bytes the spooler took.
  virtual Expected<std::size_t> write(std::span<const std::uint8_t> data) = 0;
  // Ends the job: its document when one was started, else the job without one.
  virtual Status finish() = 0;
  // Withdraws a created job, so that no half job stays queued.
  virtual void cancel() = 0;
};

// The system's print spooler, as the printing commands need it.
class Spooler {
 public:
  virtual ~Spooler() = default;
  // Every printer, in the spooler's order; a failure when the spooler cannot be reached.
  virtual Expected<std::vector<SpoolerPrinter>> list_printers() = 0;
  // A connection for one job to `printer`; a failure when the spooler cannot be reached.
  virtual Expected<std::unique_ptr<SpoolerJob>> open_job(const std::string& printer) = 0;
};

}  // namespace tv
