#pragma once

#include <optional>
#include <string>
#include <vector>

#include "printing/spooler.h"

namespace tv {

// A spooler that records every step asked of it and fails the one it is told to.
struct FakeSpooler : Spooler {
  std::vector<SpoolerPrinter> printers;
  bool reachable = true;
  // How a listing fails, when it does.
  std::optional<SpoolerError> listing_failure;
  // "open", "create", "start", "write" or "finish": the step that fails.
  std::string failing_step;
  // How many bytes a write takes; all of them when unset.
  std::optional<std::size_t> taken;
  std::vector<std::string> calls;
  std::vector<std::uint8_t> written;
  // The deadline of each listing and job, in call order.
  std::vector<SpoolerDeadline> deadlines;

  SpoolerResult<std::vector<SpoolerPrinter>> list_printers(SpoolerDeadline deadline) override {
    calls.push_back("list");
    deadlines.push_back(deadline);
    using Result = SpoolerResult<std::vector<SpoolerPrinter>>;
    if (!reachable) return Result::failure({SpoolerError::Kind::Unreachable, "connection refused"});
    if (listing_failure) return Result::failure(*listing_failure);
    return printers;
  }

  SpoolerResult<std::unique_ptr<SpoolerJob>> open_job(const std::string& printer, SpoolerDeadline deadline) override {
    calls.push_back("open " + printer);
    deadlines.push_back(deadline);
    if (failing_step == "open")
      return SpoolerResult<std::unique_ptr<SpoolerJob>>::failure(
          {SpoolerError::Kind::Unreachable, "connection refused"});
    return std::unique_ptr<SpoolerJob>(std::make_unique<Job>(*this));
  }

 private:
  struct Job : SpoolerJob {
    explicit Job(FakeSpooler& spooler) : spooler(spooler) {}
    ~Job() override { spooler.calls.push_back("close"); }
    SpoolerStatus step(const std::string& name, const std::string& call) {
      spooler.calls.push_back(call);
      if (spooler.failing_step != name) return Unit{};
      return SpoolerStatus::failure({SpoolerError::Kind::Refused, name + " refused"});
    }
    SpoolerStatus create(const std::string& title) override { return step("create", "create " + title); }
    SpoolerStatus start_document(const std::string& title) override { return step("start", "start " + title); }
    SpoolerResult<std::size_t> write(std::span<const std::uint8_t> data) override {
      spooler.written.assign(data.begin(), data.end());
      SpoolerStatus wrote = step("write", "write " + std::to_string(data.size()));
      if (!wrote) return SpoolerResult<std::size_t>::failure(wrote.error());
      return spooler.taken.value_or(data.size());
    }
    SpoolerStatus finish() override { return step("finish", "finish"); }
    void cancel() override { spooler.calls.push_back("cancel"); }
    FakeSpooler& spooler;
  };
};

}  // namespace tv
