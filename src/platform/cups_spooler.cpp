#include "platform/cups_spooler.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

#include "printing/printer_state.h"

namespace tv::platform {

namespace {

constexpr int connect_timeout_ms = 5000;
constexpr double answer_timeout_s = 20.0;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

std::string last_error() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

Expected<Connection> connect() {
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_timeout_ms, nullptr);
  if (!http)
    return Expected<Connection>::failure(std::string("cannot connect to the scheduler at ") + cupsServer() + ": " +
                                         std::strerror(errno));
  // Gives up on a scheduler that stops answering rather than waiting for ever.
  httpSetTimeout(
      http, answer_timeout_s, [](http_t*, void*) { return 0; }, nullptr);
  return Connection(http);
}

bool ipp_failed(ipp_status_t status) {
  return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

class CupsJob : public SpoolerJob {
 public:
  CupsJob(Connection http, std::string printer) : http_(std::move(http)), printer_(std::move(printer)) {}
  ~CupsJob() override {
    if (info_) cupsFreeDestInfo(info_);
    if (dest_) cupsFreeDests(1, dest_);
  }

  Status create(const std::string& title) override {
    // "queue/instance" names an instance of a queue.
    const std::size_t slash = printer_.find('/');
    const std::string queue = printer_.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : printer_.substr(slash + 1);
    dest_ = cupsGetNamedDest(http_.get(), queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest_) return Status::failure(last_error());
    // Without the destination's information the job request fails with a bare "Invalid argument".
    info_ = cupsCopyDestInfo(http_.get(), dest_);
    if (!info_) return Status::failure(last_error());
    // One copy: more would repeat the bytes on the paper.
    cups_option_t copies{const_cast<char*>("copies"), const_cast<char*>("1")};
    if (ipp_failed(cupsCreateDestJob(http_.get(), dest_, info_, &job_id_, title.c_str(), 1, &copies)))
      return Status::failure(last_error());
    return success();
  }

  Status start_document(const std::string& title) override {
    if (cupsStartDestDocument(http_.get(), dest_, info_, job_id_, title.c_str(), CUPS_FORMAT_RAW, 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE)
      return Status::failure(last_error());
    document_started_ = true;
    return success();
  }

  Expected<std::size_t> write(std::span<const std::uint8_t> data) override {
    if (cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(data.data()), data.size()) !=
        HTTP_STATUS_CONTINUE)
      return Expected<std::size_t>::failure(last_error());
    return data.size();
  }

  Status finish() override {
    // A job closed with no document is dropped by the scheduler, as nothing is to be printed.
    const ipp_status_t status = document_started_ ? cupsFinishDestDocument(http_.get(), dest_, info_)
                                                  : cupsCloseDestJob(http_.get(), dest_, info_, job_id_);
    if (ipp_failed(status)) return Status::failure(last_error());
    return success();
  }

  void cancel() override {
    if (job_id_ <= 0) return;
    // The job's own connection may be in the middle of a request: cancel on a fresh one.
    auto http = connect();
    if (http) cupsCancelDestJob(http.value().get(), dest_, job_id_);
  }

 private:
  Connection http_;
  std::string printer_;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  int job_id_ = 0;
  bool document_started_ = false;
};

}  // namespace

Expected<std::vector<SpoolerPrinter>> CupsSpooler::list_printers() {
  using Result = Expected<std::vector<SpoolerPrinter>>;
  auto http = connect();
  if (!http) return Result::failure(http.error());
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http.value().get(), &dests);
  // With no printer the status is "not found"; only a failing server is a failure.
  if (count == 0 && cupsLastError() >= IPP_STATUS_ERROR_INTERNAL) {
    cupsFreeDests(count, dests);
    return Result::failure(last_error());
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

Expected<std::unique_ptr<SpoolerJob>> CupsSpooler::open_job(const std::string& printer) {
  auto http = connect();
  if (!http) return Expected<std::unique_ptr<SpoolerJob>>::failure(http.error());
  return std::unique_ptr<SpoolerJob>(std::make_unique<CupsJob>(std::move(http.value()), printer));
}

}  // namespace tv::platform
