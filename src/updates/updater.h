#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_router.h"
#include "bridge/event_sender.h"
#include "updates/download.h"
#include "updates/manifest.h"
#include "updates/new_version.h"

namespace tv {

class SettingsService;

// The update found by the last check that found one, waiting for its download.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<AvailableUpdate> update;
};

// What the update commands reach of the running program, read as each command runs.
struct UpdateHost {
  // Where a check keeps the update it found, and the download takes it from.
  PendingUpdate& pending_update;
  // The settings stores, which hold the user's channel; null while the service is not running.
  std::function<SettingsService*()> settings;
  // The arguments the program was started with, its own path first.
  std::function<std::vector<std::string>()> arguments;
  // Sends the download's events to the page.
  EmitEvent emit_event;
};

// What the updater needs of the network; the platform layer serves it over HTTPS.
class UpdateNetwork {
 public:
  struct Reply {
    int status = 0;
    std::string body;
  };
  struct DownloadCallbacks {
    // Once, when the status and headers are in; a failure ends the download with its text.
    std::function<Status(int status, const std::optional<std::string>& content_length)> on_response;
    // For every chunk of the body, in order; a failure ends the download with its text.
    std::function<Status(std::string_view chunk)> on_chunk;
  };

  virtual ~UpdateNetwork() = default;
  // One GET with Accept "application/json"; fails with the transport's text when no answer came,
  // and when the body (or its Content-Length) is larger than `max_body` bytes.
  virtual Expected<Reply> fetch_manifest(const std::string& url, std::size_t max_body) = 0;
  // One GET with Accept "application/octet-stream", streamed through the callbacks. Fails with the
  // transport's text, a callback's text, or when nothing arrives for `download_stall_timeout`.
  virtual Status download(const std::string& url, const DownloadCallbacks& callbacks) = 0;
};

// Starts the new program, then tells whether it runs.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  // Fails with the reason when the program cannot be executed.
  virtual Status start(const InstallerLaunch& launch) = 0;
  // After a start: waits until the program runs (`wait_until_running`), or fails with how it ended
  // before that.
  virtual Status wait_until_running() = 0;
};

// The update commands running on workers. The program closes it as its event loop ends and waits
// for the last one, so that none outlives the objects it uses; a command that starts after the
// close uses nothing and answers that the program is quitting.
class UpdateTasks {
 public:
  // False once closed; otherwise the caller must `leave` when done.
  bool enter();
  void leave();
  void close();
  // Whether none runs, waiting at most `wait` for the last one to leave.
  bool idle_within(std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
  bool closed_ = false;
};

// The build's updater settings and the services the update commands use.
struct Updater {
  UpdateHost host;
  // The HTTPS address under which both channels' manifests lie; empty in a build without an update
  // server, which then never checks.
  std::string base_address;
  std::string public_key;
  std::string current_version;
  // The program as the user starts it (`program_as_started`), which an update replaces.
  std::filesystem::path program;
  UpdateNetwork& network;
  // The largest installer accepted, by its Content-Length and by the bytes received.
  std::uint64_t download_limit = max_download_size;
  // Finishes what must not be cut off (the saves, the settings) and lets go of the single-instance
  // lock, then starts `launch`; once it runs, runs `after_start` and ends the process with exit
  // code 0. Answers only the failure to start or to run, after which this process holds the lock
  // again.
  std::function<Status(const InstallerLaunch& launch, const std::function<void()>& after_start)> start_and_exit;
  // Shared with each registered command, which may still be queued when the program quits.
  std::shared_ptr<UpdateTasks> tasks = std::make_shared<UpdateTasks>();
};

// Looks for a newer release on the user's channel and keeps it in `PendingUpdate`; answers the
// `UpdateCheckResult`, whose `installable` says whether this copy can replace itself. Without a
// base address it answers "no update" at once.
Answer check_for_update(const Updater& updater, const std::optional<std::string>& target);

// Takes the pending update, downloads and verifies it, replaces the running program with it and
// starts it with the program's arguments; answers only a failure ("No pending update…",
// "Installation error: …"), after which the previous program is in place.
Answer download_and_install_update(const Updater& updater);

// Registers `check_for_update` and `download_and_install_update`, both run on worker threads
// under `updater.tasks`.
void install_update_commands(CommandRouter& router, const Updater& updater);

}  // namespace tv
