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
  // "open", "create", "start", "write" or "finish": the step that fails.
  std::string failing_step;
  // How many bytes a write takes; all of them when unset.
  std::optional<std::size_t> taken;
  std::vector<std::string> calls;
  std::vector<std::uint8_t> written;

  Expected<std::vector<SpoolerPrinter>> list_printers() override {
    calls.push_back("list");
    if (!reachable) return Expected<std::vector<SpoolerPrinter>>::failure("connection refused");
    return printers;
  }

  Expected<std::unique_ptr<SpoolerJob>> open_job(const std::string& printer) override {
    calls.push_back("open " + printer);
    if (failing_step == "open") return Expected<std::unique_ptr<SpoolerJob>>::failure("connection refused");
    return std::unique_ptr<SpoolerJob>(std::make_unique<Job>(*this));
  }

 private:
  struct Job : SpoolerJob {
    explicit Job(FakeSpooler& spooler) : spooler(spooler) {}
    ~Job() override { spooler.calls.push_back("close"); }
    Status step(const std::string& name, const std::string& call) {
      spooler.calls.push_back(call);
      return spooler.failing_step == name ? Status::failure(name + " refused") : success();
    }
    Status create(const std::string& title) override { return step("create", "create " + title); }
    Status start_document(const std::string& title) override { return step("start", "start " + title); }
    Expected<std::size_t> write(std::span<const std::uint8_t> data) override {
      spooler.written.assign(data.begin(), data.end());
      Status wrote = step("write", "write " + std::to_string(data.size()));
      if (!wrote) return Expected<std::size_t>::failure(wrote.error());
      return spooler.taken.value_or(data.size());
    }
    Status finish() override { return step("finish", "finish"); }
    void cancel() override { spooler.calls.push_back("cancel"); }
    FakeSpooler& spooler;
  };
};

}  // namespace tv
