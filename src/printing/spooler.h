#pragma once

#include <chrono>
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

// Why the spooler failed a request, with the spooler's own text.
struct SpoolerError {
  enum class Kind {
    NoAnswer,     // it did not answer before the deadline
    NotRunning,   // no scheduler runs where the client looks for one
    Unreachable,  // no connection could be made
    Refused,      // it answered with a failure
  };
  Kind kind = Kind::Refused;
  std::string text;
};
template <class T>
using SpoolerResult = Expected<T, SpoolerError>;
using SpoolerStatus = SpoolerResult<Unit>;

// When the spooler's requests give up waiting for an answer.
using SpoolerDeadline = std::chrono::steady_clock::time_point;

// One raw job on its own connection to the spooler; the connection ends with the object, and
// its requests end by the deadline it was opened with.
class SpoolerJob {
 public:
  virtual ~SpoolerJob() = default;
  virtual SpoolerStatus create(const std::string& title) = 0;
  // Starts the job's only document, sent raw: the spooler passes the bytes on unchanged.
  virtual SpoolerStatus start_document(const std::string& title) = 0;
  // Answers how many bytes the spooler took.
  virtual SpoolerResult<std::size_t> write(std::span<const std::uint8_t> data) = 0;
  // Ends the job: its document when one was started, else the job without one.
  virtual SpoolerStatus finish() = 0;
  // Withdraws a created job, so that no half job stays queued; bounded by a short time of its own.
  virtual void cancel() = 0;
};

// The system's print spooler, as the printing commands need it.
class Spooler {
 public:
  virtual ~Spooler() = default;
  // Every printer, in the spooler's order; a failure when the spooler cannot be reached.
  virtual SpoolerResult<std::vector<SpoolerPrinter>> list_printers(SpoolerDeadline deadline) = 0;
  // A connection for one job to `printer`; a failure when the spooler cannot be reached.
  virtual SpoolerResult<std::unique_ptr<SpoolerJob>> open_job(const std::string& printer, SpoolerDeadline deadline) = 0;
};

}  // namespace tv
