#include "platform/cups_spooler.h"

#include <cups/cups.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

#include "printing/printer_state.h"

namespace tv::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for the scheduler looks at its deadline.
constexpr double deadline_check_s = 0.25;
// Withdrawing a job after a failure is worth this much more waiting.
constexpr auto cancel_time = std::chrono::seconds(2);

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};

// A connection to the scheduler whose waits for an answer end at its deadline.
class Connection {
 public:
  static SpoolerResult<Connection> open(SpoolerDeadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const std::string server = cupsServer();
    if (left <= 0) return SpoolerResult<Connection>::failure({SpoolerError::Kind::NoAnswer, "no time left"});
    http_t* http = httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                static_cast<int>(left), nullptr);
    if (!http) {
      if (Clock::now() >= deadline)
        return SpoolerResult<Connection>::failure(
            {SpoolerError::Kind::NoAnswer, "no connection to the scheduler at " + server + " in time"});
      // A scheduler on a local socket that is not there is not running; libcups calls it "Host is down".
      std::error_code unknown;
      if (server.starts_with('/') && !std::filesystem::exists(server, unknown) && !unknown)
        return SpoolerResult<Connection>::failure(
            {SpoolerError::Kind::NotRunning, "no scheduler's socket at " + server});
      return SpoolerResult<Connection>::failure(
          {SpoolerError::Kind::Unreachable, "cannot connect to the scheduler at " + server + ": " + cups_text()});
    }
    Connection connection(http, deadline);
    httpSetTimeout(http, deadline_check_s, &Connection::keep_waiting, connection.waiting_.get());
    return connection;
  }

  http_t* get() const { return http_.get(); }
  // Whether a wait on this connection ended at the deadline.
  bool gave_up() const { return waiting_->gave_up; }

  // Why the call on this connection that just failed did so.
  SpoolerError failure() const {
    if (gave_up()) return {SpoolerError::Kind::NoAnswer, "the scheduler did not answer in time"};
    return {SpoolerError::Kind::Refused, cups_text()};
  }

 private:
  struct Waiting {
    SpoolerDeadline deadline;
    bool gave_up = false;
  };

  Connection(http_t* http, SpoolerDeadline deadline)
      : http_(http), waiting_(std::make_unique<Waiting>(Waiting{deadline})) {}

  static int keep_waiting(http_t*, void* data) {
    auto* waiting = static_cast<Waiting*>(data);
    if (Clock::now() < waiting->deadline) return 1;
    waiting->gave_up = true;
    return 0;
  }

  // The text of libcups's last failed call on this thread.
  static std::string cups_text() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
  }

  std::unique_ptr<http_t, HttpClose> http_;
  // Where the timeout callback finds the deadline, at an address that moves not with the object.
  std::unique_ptr<Waiting> waiting_;
};

using Turn = std::unique_lock<std::timed_mutex>;

// The spooler's turn, waited for no longer than the deadline.
SpoolerResult<Turn> take_turn(std::timed_mutex& turn, SpoolerDeadline deadline) {
  Turn taken(turn, deadline);
  if (!taken)
    return SpoolerResult<Turn>::failure(
        {SpoolerError::Kind::NoAnswer, "an earlier request to the scheduler did not end in time"});
  return taken;
}

bool ipp_failed(ipp_status_t status) {
  return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

class CupsJob : public SpoolerJob {
 public:
  CupsJob(Turn turn, Connection http, std::string printer)
      : turn_(std::move(turn)), http_(std::move(http)), printer_(std::move(printer)) {}
  ~CupsJob() override {
    if (info_) cupsFreeDestInfo(info_);
    if (dest_) cupsFreeDests(1, dest_);
  }

  SpoolerStatus create(const std::string& title) override {
    // "queue/instance" names an instance of a queue.
    const std::size_t slash = printer_.find('/');
    const std::string queue = printer_.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : printer_.substr(slash + 1);
    dest_ = cupsGetNamedDest(http_.get(), queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest_) return SpoolerStatus::failure(http_.failure());
    // Without the destination's information the job request fails with a bare "Invalid argument".
    info_ = cupsCopyDestInfo(http_.get(), dest_);
    if (!info_) return SpoolerStatus::failure(http_.failure());
    // One copy: more would repeat the bytes on the paper.
    cups_option_t copies{const_cast<char*>("copies"), const_cast<char*>("1")};
    if (ipp_failed(cupsCreateDestJob(http_.get(), dest_, info_, &job_id_, title.c_str(), 1, &copies)))
      return SpoolerStatus::failure(http_.failure());
    return Unit{};
  }

  SpoolerStatus start_document(const std::string& title) override {
    if (cupsStartDestDocument(http_.get(), dest_, info_, job_id_, title.c_str(), CUPS_FORMAT_RAW, 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE)
      return SpoolerStatus::failure(http_.failure());
    document_started_ = true;
    return Unit{};
  }

  SpoolerResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    if (cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(data.data()), data.size()) !=
        HTTP_STATUS_CONTINUE)
      return SpoolerResult<std::size_t>::failure(http_.failure());
    return data.size();
  }

  SpoolerStatus finish() override {
    // A job closed with no document is dropped by the scheduler, as nothing is to be printed.
    const ipp_status_t status = document_started_ ? cupsFinishDestDocument(http_.get(), dest_, info_)
                                                  : cupsCloseDestJob(http_.get(), dest_, info_, job_id_);
    if (ipp_failed(status)) return SpoolerStatus::failure(http_.failure());
    return Unit{};
  }

  void cancel() override {
    if (job_id_ <= 0) return;
    // The job's own connection may be in the middle of a request: cancel on a fresh one.
    auto http = Connection::open(Clock::now() + cancel_time);
    if (http) cupsCancelDestJob(http.value().get(), dest_, job_id_);
  }

 private:
  // Given up last, once the connection is closed.
  Turn turn_;
  Connection http_;
  std::string printer_;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  int job_id_ = 0;
  bool document_started_ = false;
};

}  // namespace

SpoolerResult<std::vector<SpoolerPrinter>> CupsSpooler::list_printers(SpoolerDeadline deadline) {
  using Result = SpoolerResult<std::vector<SpoolerPrinter>>;
  auto turn = take_turn(turn_, deadline);
  if (!turn) return Result::failure(turn.error());
  auto http = Connection::open(deadline);
  if (!http) return Result::failure(http.error());
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http.value().get(), &dests);
  // With no printer the status is "not found"; only a failing server, or none in time, is a failure.
  if (count == 0 && (http.value().gave_up() || cupsLastError() >= IPP_STATUS_ERROR_INTERNAL)) {
    cupsFreeDests(count, dests);
    return Result::failure(http.value().failure());
  }
  std::vector<SpoolerPrinter> printers;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    std::string name = dest.name;
    if (dest.instance) name += std::string("/") + dest.instance;
    auto option = [&dest](const char* key) { return cupsGetOption(key, dest.num_options, dest.options); };
    printers.push_back(spooler_printer(std::move(name), dest.is_default != 0, option("printer-state"),
                                       option("printer-state-reasons"), option("printer-is-accepting-jobs")));
  }
  cupsFreeDests(count, dests);
  return printers;
}

SpoolerResult<std::unique_ptr<SpoolerJob>> CupsSpooler::open_job(const std::string& printer, SpoolerDeadline deadline) {
  using Result = SpoolerResult<std::unique_ptr<SpoolerJob>>;
  auto turn = take_turn(turn_, deadline);
  if (!turn) return Result::failure(turn.error());
  auto http = Connection::open(deadline);
  if (!http) return Result::failure(http.error());
  return std::unique_ptr<SpoolerJob>(
      std::make_unique<CupsJob>(std::move(turn.value()), std::move(http.value()), printer));
}

}  // namespace tv::platform
