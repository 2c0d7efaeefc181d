/*
 * Runs the two update commands: one asks the channel's manifest address for a newer release, the
 * other downloads, verifies and installs the release found. The check leaves its result in the
 * host's pending update and the installation takes it out again, so a check that finds an update
 * has to come first. Each step answers a Status or an Expected, and the first failure ends the
 * command with its text. Both commands are counted by UpdateTasks, whose mutex guards the count
 * and the closed flag. Quitting takes close first and idle_within second, because the count can
 * then only fall.
 */
#include "updates/updater.h"

#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include "logging/logging.h"
#include "support/json_depth.h"
#include "support/url.h"
#include "updates/self_update.h"
#include "updates/signature.h"
#include "updates/update_endpoint.h"

namespace tv {

namespace {

// The text buffer has two hex characters for each digest byte and one for the terminating zero
// that sodium_bin2hex writes: 32 * 2 + 1 = 65.
std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// Gives the log and the answer the same text. Errors of the manifest check pass through here; a
// failure to read the channel or to accept the address is answered without this prefix.
Answer failed_check(const std::string& error) {
  const std::string message = "Error checking for updates: " + error;
  log_error(updater_log_target, "❌ UPDATER - " + message);
  return Answer::failure(message);
}

// The updater service's check of one manifest address: an update, nothing, or its error text.
Expected<std::optional<AvailableUpdate>> check_manifest(const Updater& updater, const std::string& address,
                                                        const std::optional<std::string>& target) {
  using Found = Expected<std::optional<AvailableUpdate>>;
  // The placeholders get the optional target as it came, while the search at the end puts the
  // default target in place of an absent one.
  const std::string url = fill_placeholders(address, updater.current_version, target);
  log_debug(updater_service_log_target, "checking for updates " + url);
  auto reply = updater.network.fetch_manifest(url, max_manifest_size);
  if (!reply) {
    log_error(updater_service_log_target, "failed to check for updates: " + reply.error());
    return Found::failure(reply.error());
  }
  const int status = reply.value().status;
  // Has to come before the range check: 204 lies within 200 to 299, and its empty body would then
  // fail as JSON instead of meaning "no update".
  if (status == 204) {
    log_debug(updater_service_log_target, "update endpoint returned 204 No Content");
    return std::optional<AvailableUpdate>();
  }
  if (status < 200 || status > 299) {
    log_error(updater_service_log_target, "update endpoint did not respond with a successful status code");
    return Found::failure("Could not fetch a valid release JSON from the remote");
  }
  // Nesting is checked on the raw text, before the parser builds a value from it.
  if (Status depth = check_json_depth(reply.value().body); !depth) {
    log_error(updater_service_log_target, "failed to check for updates: error decoding response body");
    return Found::failure("error decoding response body: " + depth.error());
  }
  // With exceptions turned off by the last argument, bad JSON comes back as a discarded value,
  // which the next line tests.
  const auto body = nlohmann::json::parse(reply.value().body, nullptr, false);
  if (body.is_discarded()) {
    log_error(updater_service_log_target, "failed to check for updates: error decoding response body");
    return Found::failure("error decoding response body: the body is not JSON");
  }
  // The body is the server's to choose: the log gets its size and digest, not its text.
  log_debug(updater_service_log_target, "update response: " + std::to_string(reply.value().body.size()) +
                                            " bytes, SHA-256 " + sha256_hex(reply.value().body));
  auto manifest = read_manifest(body);
  if (!manifest) {
    log_error(updater_service_log_target, "failed to deserialize update response: " + manifest.error());
    return Found::failure(manifest.error());
  }
  log_debug(updater_service_log_target, "parsed release response: version " + version_text(manifest.value().version));
  // A current version that cannot be parsed fails the check, even when the manifest itself is
  // good: without it there is nothing to compare the release with.
  auto current = parse_version(updater.current_version);
  if (!current) return Found::failure(current.error());
  return find_update(manifest.value(), current.value(), target.value_or(default_update_target));
}

// Streams the update's file into `file` as it arrives (and into the signature's hash, in the
// prehashed form), emitting the download events.
Status download_update(const Updater& updater, const AvailableUpdate& update, NewProgramFile& file,
                       UpdateSignature::Prehash& hash) {
  // This address comes from the manifest, not from the checked endpoint, so its scheme needs a
  // test of its own.
  const auto url = parse_absolute_url(update.download.url);
  if (!url || url->scheme != "https") return Status::failure(insecure_download_text);
  // The callbacks below hold references to these locals, so they may be called only while the
  // download call is running.
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  bool started = false;
  const auto emit = [&updater](const nlohmann::ordered_json& event) {
    if (updater.host.emit_event) updater.host.emit_event("update-download-event", event);
  };
  UpdateNetwork::DownloadCallbacks callbacks{
      .on_response = [&total, limit = updater.download_limit](
                         int status, const std::optional<std::string>& content_length) -> Status {
        if (status < 200 || status > 299)
          return Status::failure("`Download request failed with status: " + status_text(status) + "`");
        // An empty total skips the size test here and is logged as "None"; the count kept in
        // on_chunk then enforces the limit alone.
        total = parse_content_length(content_length);
        if (total && *total > limit)
          return Status::failure("the download of " + std::to_string(*total) + " bytes is larger than the limit of " +
                                 std::to_string(limit) + " bytes");
        return success();
      },
      .on_chunk = [&](std::string_view chunk) -> Status {
        // The started event waits for the first chunk, so an empty body yields a finished event
        // without a started one.
        if (!started) {
          started = true;
          log_debug(updater_log_target, "📡 UPDATER - Download started (size: " +
                                            (total ? "Some(" + std::to_string(*total) + ")" : std::string("None")) +
                                            ")");
          emit(download_started_event(total));
        }
        if (progress_logged(chunk.size()))
          log_debug(updater_log_target, "📊 UPDATER - Progress: +" + std::to_string(chunk.size()) + " bytes");
        emit(download_progress_event(chunk.size()));
        // Tested before the chunk is written, so the file does not grow past the limit. With a
        // limit of 100 and 90 bytes received, a chunk of 10 is taken and one of 11 ends the
        // download.
        if (received + chunk.size() > updater.download_limit)
          return Status::failure("the download is larger than the limit of " + std::to_string(updater.download_limit) +
                                 " bytes");
        received += chunk.size();
        // The hash takes the same chunks in the same order as the file, which lets the prehashed
        // form be verified without reading the file back.
        hash.add(chunk);
        return file.write(chunk);
      },
  };
  if (Status downloaded = updater.network.download(update.download.url, callbacks); !downloaded) return downloaded;
  log_info(updater_log_target, "✅ UPDATER - Download finished");
  emit(download_finished_event());
  return success();
}

// The legacy form signs the bytes themselves: they are mapped from the file, not copied.
Status verify_download(const UpdateSignature& signature, UpdateSignature::Prehash& hash, const NewProgramFile& file) {
  if (signature.prehashed()) return signature.verify_prehashed(hash);
  const off_t size = ::lseek(file.fd(), 0, SEEK_END);
  // mmap refuses a length of zero, so an empty file is verified as empty text instead.
  if (size <= 0) return signature.verify({});
  void* bytes = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.fd(), 0);
  if (bytes == MAP_FAILED) return Status::failure("the download cannot be read back");
  // The result is kept in a local so that the mapping can be released whether or not the signature
  // holds.
  const Status verified =
      signature.verify(std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size)));
  ::munmap(bytes, static_cast<std::size_t>(size));
  return verified;
}

// Drops the first argument, the program's own path, since the launch names the program separately.
// The empty test guards the step past the first element: ["app", "--x"] gives ["--x"], and an
// empty list stays empty.
std::vector<std::string> program_arguments(const UpdateHost& host) {
  const std::vector<std::string> arguments = host.arguments ? host.arguments() : std::vector<std::string>();
  if (arguments.empty()) return {};
  return {arguments.begin() + 1, arguments.end()};
}

// The download must be signed for the release offered: the manifest is not signed, and could
// otherwise offer an older release, or another target's, as this one.
Status check_release_comment(const std::string& comment, const AvailableUpdate& update) {
  const std::string expected = release_comment(update.version, update.target);
  if (comment == expected) return success();
  return Status::failure("the download is signed for another release (\"" + comment + "\", not \"" + expected + "\")");
}

// Turns the optional reason into a Status. The installation calls it twice, before the download
// and again just before the replacement.
Status check_replaceable(const ReplacementPlan& plan) {
  if (const auto reason = why_program_is_not_replaceable(plan))
    return Status::failure("this copy cannot replace itself: " + *reason);
  return success();
}

// Download, signature check and the replacement of the program, which then starts with the
// program's arguments; answers the error of the first step that fails, with the previous program
// back in place.
Status install(const Updater& updater, const AvailableUpdate& update) {
  // One plan serves all later steps, so the new file, both replaceability checks and the
  // replacement refer to the same paths and versions.
  const ReplacementPlan plan = plan_replacement(updater.program, updater.current_version, update.version);
  // Before the download too: the copy may have become unreplaceable since the offer.
  if (Status replaceable = check_replaceable(plan); !replaceable) return replaceable;
  // The signature and its comment come with the manifest: a download for another release is
  // refused before a byte of it is asked for.
  auto signature = UpdateSignature::read(update.download.signature, updater.public_key);
  if (!signature) return Status::failure(signature.error());
  if (Status signed_for = check_release_comment(signature.value().trusted_comment(), update); !signed_for)
    return signed_for;
  auto download = NewProgramFile::create(plan);
  if (!download) return Status::failure(download.error());
  UpdateSignature::Prehash hash;
  if (Status downloaded = download_update(updater, update, download.value(), hash); !downloaded) return downloaded;
  // Must stay ahead of program_in_update: until the signature holds, the downloaded bytes are not
  // used as a program.
  if (Status verified = verify_download(signature.value(), hash, download.value()); !verified) return verified;
  auto program = program_in_update(std::move(download.value()), plan);
  if (!program) return Status::failure(program.error());
  // The download can take long enough for the copy to have changed since the first check, and this
  // is the last point at which nothing has been replaced.
  if (Status replaceable = check_replaceable(plan); !replaceable) return replaceable;
  auto replaced = replace_program(plan, std::move(program.value()));
  if (!replaced) return Status::failure(replaced.error());
  log_debug(updater_service_log_target, "running on_before_exit hook");
  const ProgramReplacement& replacement = replaced.value();
  // The previous program is removed in the callback, after the new one runs, because until then it
  // is what a failed start is undone with. The callback refers to a local of this function, which
  // stays alive throughout the call.
  const Status started = updater.start_and_exit({plan.program.string(), program_arguments(updater.host)},
                                                [&replacement] { remove_previous_program(replacement); });
  // Started: the process is ending.
  if (started) return success();
  // Both errors are reported when the restore fails as well, since the text must not then claim
  // that the previous version is back.
  if (Status restored = restore_previous_program(replacement); !restored)
    return Status::failure("the update could not start (" + started.error() + ") and " + restored.error());
  return Status::failure("the update could not start (" + started.error() + "); the previous version is back in place");
}

}  // namespace

Answer check_for_update(const Updater& updater, const std::optional<std::string>& target) {
  if (updater.base_address.empty()) {
    log_info(updater_log_target, "ℹ️ UPDATER - This build has no update server: not checking for updates");
    return update_check_result(std::nullopt);
  }
  log_info(updater_log_target, "🔍 UPDATER - Checking for updates...");
  // Either an unset function or a null result counts as a settings service that is not running.
  SettingsService* settings = updater.host.settings ? updater.host.settings() : nullptr;
  if (!settings) return Answer::failure("Unable to access store: the settings service is not running");
  auto address = select_update_endpoint(*settings, endpoints_under(updater.base_address));
  if (!address) return Answer::failure(address.error());
  auto endpoint = checked_endpoint(address.value());
  if (!endpoint) return Answer::failure(endpoint.error());
  if (target) log_debug(updater_log_target, "🎯 UPDATER - Target specified: " + *target);

  auto found = check_manifest(updater, endpoint.value(), target);
  if (!found) return failed_check(found.error());
  // Two layers are unpacked here: the outer one held an error, the inner one is empty when there
  // is no update. An earlier pending update is left in place in that case.
  if (!found.value()) {
    log_info(updater_log_target, "ℹ️ UPDATER - No update available");
    return update_check_result(std::nullopt);
  }
  const AvailableUpdate& update = *found.value();
  log_info(updater_log_target, "✅ UPDATER - Update available: v" + update.version);
  {
    // The lock covers the assignment, as a download on another worker may be taking the value out.
    // A later find overwrites an earlier one.
    std::lock_guard lock(updater.host.pending_update.mutex);
    updater.host.pending_update.update = update;
    log_debug(updater_log_target, "💾 UPDATER - Update stored in memory");
  }
  // The update is already stored by now, whatever the answer: the reason only decides the
  // installable flag, and the installation repeats the test itself.
  const auto reason =
      why_program_is_not_replaceable(plan_replacement(updater.program, updater.current_version, update.version));
  if (reason) log_info(updater_log_target, "ℹ️ UPDATER - Offered without an install button: " + *reason);
  return update_check_result(update, !reason);
}

Answer download_and_install_update(const Updater& updater) {
  log_info(updater_log_target, "📥 UPDATER - Starting download and installation...");
  std::optional<AvailableUpdate> update;
  {
    std::lock_guard lock(updater.host.pending_update.mutex);
    // Swapping with an empty optional takes the update out under the lock. A second command
    // running at the same time finds nothing pending, and after a failed installation a new check
    // is needed. The lock is gone before the long download begins.
    update.swap(updater.host.pending_update.update);
  }
  if (!update) return Answer::failure("No pending update. Please check for updates first.");
  log_info(updater_log_target, "🚀 UPDATER - Installing version: " + update->version);
  if (Status installed = install(updater, *update); !installed) {
    const std::string message = "Installation error: " + installed.error();
    log_error(updater_log_target, "❌ UPDATER - " + message);
    return Answer::failure(message);
  }
  // The process ends before this answer is delivered.
  return nlohmann::json(nullptr);
}

// The flag and the count change under one mutex, so a command is either refused or already counted
// when close returns.
bool UpdateTasks::enter() {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  ++running_;
  return true;
}

void UpdateTasks::leave() {
  std::lock_guard lock(mutex_);
  // The waiter is woken only on the step to zero; earlier departures could not satisfy its
  // condition.
  if (--running_ == 0) idle_.notify_all();
}

// Refuses newcomers but does not interrupt commands already running; those are what idle_within
// waits for.
void UpdateTasks::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

// The condition is tested before waiting, so this returns true at once when nothing runs, and
// false if the count is still above zero when the time is up. Without a prior close, a new command
// could enter right after a true answer.
bool UpdateTasks::idle_within(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, wait, [this] { return running_ == 0; });
}

namespace {

// Runs `command` as one of `tasks`, unless the program is quitting.
CommandRouter::Handler as_update_task(std::shared_ptr<UpdateTasks> tasks,
                                      std::function<Answer(const CommandRequest&)> command) {
  // The handler owns a share of the tasks, so a command run late can still ask whether they are
  // closed.
  return [tasks = std::move(tasks), command = std::move(command)](const CommandRequest& request) -> Answer {
    if (!tasks->enter()) return Answer::failure("The program is quitting");
    // Built only after enter succeeded, so each success is matched by one leave, on a normal
    // return and on an exception alike. The answer is complete before the destructor runs.
    struct Leave {
      UpdateTasks& tasks;
      ~Leave() { tasks.leave(); }
    } leave{*tasks};
    return command(request);
  };
}

}  // namespace

// The commands keep a reference to the updater, which must therefore outlive any command that gets
// past enter. The tasks are passed as a shared pointer and do not depend on that reference.
void install_update_commands(CommandRouter& router, const Updater& updater) {
  router.add_command("check_for_update", RunsOn::Worker,
                     as_update_task(updater.tasks, [&updater](const CommandRequest& request) -> Answer {
                       auto target = read_optional_text(request, "target");
                       // An absent target is a success holding an empty optional; this failure
                       // means that the argument was there with a wrong type.
                       if (!target) return Answer::failure(target.error());
                       return check_for_update(updater, target.value());
                     }));
  router.add_command("download_and_install_update", RunsOn::Worker,
                     as_update_task(updater.tasks, [&updater](const CommandRequest&) -> Answer {
                       return download_and_install_update(updater);
                     }));
}

}  // namespace tv
