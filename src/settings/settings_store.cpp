/*
 * Keeps JSON settings files in memory and writes them back whole. The service maps a plain file
 * name to one shared store per path, loading it on first use. Changes raise a counter, and with
 * auto-save on they restart a timer whose write runs on a worker; a write records the counter it
 * covered, so unchanged stores are skipped. Each store guards its entries with one mutex and its
 * file writes with another, taken write mutex first. `save_all` stops the timers and writes what
 * is still unsaved.
 */
#include "settings/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logging/logging.h"
#include "support/atomic_file.h"
#include "support/json_depth.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

std::string system_error_text(int error) {
  return std::strerror(error);
}

// Reads a whole file; nothing when it does not exist.
Expected<std::optional<std::string>> read_file(const fs::path& path) {
  using Result = Expected<std::optional<std::string>>;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file, or a path through something that is not a folder, is a normal first start
    // and not an error.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>{};
    return Result::failure(system_error_text(errno));
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      // A signal interrupted the read before any byte came; the same read is tried again.
      if (errno == EINTR) continue;
      // Saved before `close`, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      return Result::failure(system_error_text(error));
    }
    text.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

// The members of a settings file's text; an empty text holds none.
Expected<nlohmann::json> parse_settings(const std::string& text) {
  // An empty or blank file counts as having no settings, where the JSON parser would reject it and
  // the file would be moved aside.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json::object();
  // Checked on the raw text, so that input nested too deeply is refused before the parser sees it.
  if (Status depth = check_json_depth(text); !depth) return Expected<nlohmann::json>::failure(depth.error());
  // The last argument turns exceptions off; bad text comes back as a discarded value instead.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return Expected<nlohmann::json>::failure("it is not JSON text in UTF-8");
  if (!parsed.is_object()) return Expected<nlohmann::json>::failure("it does not hold a JSON object");
  return parsed;
}

// A name beside `path` that no file has yet: "<name>.broken", then "<name>.broken-2" and so on.
fs::path free_aside_name(const fs::path& path) {
  for (int n = 1;; ++n) {
    fs::path candidate = path;
    candidate += n == 1 ? ".broken" : ".broken-" + std::to_string(n);
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as taken
    // and is not replaced by the rename.
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
  }
}

// A write of the store goes through "<name>.tmp-XXXXXX" beside the file; one that was cut short
// by the end of the process leaves it behind.
void remove_stale_temporaries(const fs::path& path) {
  const std::string prefix = path.filename().string() + ".tmp-";
  std::error_code error;
  // If the folder cannot be read, the iterator starts at its end and nothing is removed.
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    // Only the exact shape goes: for "settings.json" the prefix has 18 characters, so a leftover
    // name has 24. Other files that merely start alike stay.
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix) || !entry.is_regular_file(error)) continue;
    if (fs::remove(entry.path(), error))
      log_info(target::settings_store, "removed the unfinished settings write " + entry.path().string());
  }
}

}  // namespace

std::string settings_file_text(const nlohmann::json& entries) {
  // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
  // would throw and lose the whole save.
  return entries.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The order is what protects the settings: the data is flushed before the rename, so the name
// never points at half-written content, and the folder is flushed afterwards so that the rename
// itself lasts. A failure in that last step is reported although the new file is already in place.
Status write_file_atomically(const fs::path& path, std::string_view text) {
  // A unique temporary name: a replaced file keeps its permission bits, a new one is the user's alone.
  FileReplacement file(path.string(), {});
  const std::string& temporary = file.temporary_path();
  if (Status created = file.create(); !created)
    return Status::failure("cannot create a temporary file beside " + path.string() + ": " + created.error());
  if (Status written = file.write(text); !written)
    return Status::failure("cannot write " + temporary + ": " + written.error());
  if (Status flushed = file.flush(); !flushed)
    return Status::failure("cannot flush " + temporary + ": " + flushed.error());
  if (Status closed = file.close(); !closed)
    return Status::failure("cannot close " + temporary + ": " + closed.error());
  if (Status renamed = file.rename(); !renamed)
    return Status::failure("cannot rename " + temporary + " to " + path.string() + ": " + renamed.error());
  if (Status synced = file.sync_folder(); !synced)
    return Status::failure("cannot flush the folder of " + path.string() + ": " + synced.error());
  return success();
}

SettingsStore::SettingsStore(std::uint32_t id, fs::path path, nlohmann::json entries, SaveScheduling scheduling)
    : id_(id), path_(std::move(path)), scheduling_(std::move(scheduling)), entries_(std::move(entries)) {}

// Gives a store for a missing, blank or valid file, and for an unusable one after moving it aside.
// It fails only when the path is something other than a regular file or the unusable file cannot
// be moved.
Expected<std::shared_ptr<SettingsStore>> SettingsStore::load(std::uint32_t id, fs::path path,
                                                             SaveScheduling scheduling) {
  using Result = Expected<std::shared_ptr<SettingsStore>>;
  nlohmann::json entries = nlohmann::json::object();
  // Only a regular file is ever moved aside: a folder of that name is no settings file of ours.
  std::error_code status_error;
  const auto kind = fs::status(path, status_error).type();
  if (kind != fs::file_type::not_found && kind != fs::file_type::regular)
    return Result::failure("the settings file " + path.string() + " is not a regular file");
  remove_stale_temporaries(path);
  auto text = read_file(path);
  // A missing file gives an empty object; a read error and a parse error both end up as a failure
  // of `parsed` and are handled alike below.
  Expected<nlohmann::json> parsed = text ? (text.value() ? parse_settings(*text.value()) : nlohmann::json::object())
                                         : Expected<nlohmann::json>::failure("it cannot be read: " + text.error());
  if (parsed) {
    entries = std::move(parsed.value());
  } else {
    // Never written over: the user may still want what it holds.
    const fs::path aside = free_aside_name(path);
    // Without this move the next save would replace the unusable file, so when the move fails no
    // store is made at all.
    if (::rename(path.c_str(), aside.c_str()) != 0)
      return Result::failure("the settings file " + path.string() + " cannot be used (" + parsed.error() +
                             ") and cannot be moved aside: " + system_error_text(errno));
    log_warn(target::settings_store, "the settings file " + path.string() + " cannot be used (" + parsed.error() +
                                         "); moved it to " + aside.string() + " and going on with the defaults");
  }
  return std::shared_ptr<SettingsStore>(
      new SettingsStore(id, std::move(path), std::move(entries), std::move(scheduling)));
}

bool SettingsStore::auto_save() const {
  std::lock_guard lock(mutex_);
  return auto_save_;
}

void SettingsStore::enable_auto_save() {
  std::lock_guard lock(mutex_);
  auto_save_ = true;
}

std::optional<nlohmann::json> SettingsStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // A copy, so the caller can use it after the lock is gone and later changes do not reach it.
  return *found;
}

Expected<std::optional<nlohmann::json>> SettingsStore::get_within(const std::string& key,
                                                                  std::chrono::milliseconds bound) const {
  // Waits at most `bound` for the mutex. Callers can tell the outcomes apart: a failure means
  // busy, an empty optional means that the key is absent.
  std::unique_lock lock(mutex_, bound);
  if (!lock)
    return Expected<std::optional<nlohmann::json>>::failure("the settings store " + path_.string() + " stayed busy");
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::optional<nlohmann::json>{};
  return std::optional<nlohmann::json>(*found);
}

// Counts as a change even when the value equals the old one. The auto-save flag is read under the
// lock, but the timer is started after its release.
void SettingsStore::set(const std::string& key, nlohmann::json value) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    entries_[key] = std::move(value);
    ++changes_;
    schedule = auto_save_;
  }
  if (schedule) schedule_write();
}

void SettingsStore::schedule_write() {
  if (!timer_) timer_ = scheduling_.make_timer();
  // The callbacks hold only a weak pointer, so a pending save does not keep the store alive; if it
  // is gone by then, nothing is written. This needs the store to be owned by a shared_ptr, as
  // `load` arranges.
  timer_->restart(save_delay, [weak = weak_from_this(), run_on_worker = scheduling_.run_on_worker] {
    run_on_worker([weak] {
      const auto self = weak.lock();
      if (!self) return;
      if (Status saved = self->save_changes(); !saved)
        log_error(target::settings_store,
                  "failed to save store " + self->path().string() + " with error " + saved.error());
    });
  });
}

void SettingsStore::stop_timer() {
  if (timer_) timer_->stop();
}

// Writes even when nothing has changed, which also brings back a file that was deleted meanwhile.
Status SettingsStore::save() {
  return write(false);
}

Status SettingsStore::save_changes() {
  return write(true);
}

Status SettingsStore::write(bool only_changes) {
  // Held for the whole write, so a slower write of older text cannot land on top of a newer one.
  std::lock_guard write_lock(write_mutex_);
  std::string text;
  std::uint64_t changes = 0;
  {
    std::lock_guard lock(mutex_);
    if (only_changes && changes_ == written_changes_) return success();
    text = settings_file_text(entries_);
    // Text and counter are taken under one lock and so belong together. The lock is then dropped,
    // so that reads and changes need not wait for the disk.
    changes = changes_;
  }
  std::error_code error;
  fs::create_directories(path_.parent_path(), error);
  if (error) return Status::failure("cannot create " + path_.parent_path().string() + ": " + error.message());
  if (Status written = write_file_atomically(path_, text); !written) return written;
  std::lock_guard lock(mutex_);
  // Records the counter of the written text, not the current one. If the text was taken at change
  // 5 and a `set` made it 6 during the write, 5 is stored and the next `save_changes` writes
  // again. A failed write leaves the old number, so it is retried too.
  written_changes_ = changes;
  return success();
}

SettingsService::SettingsService(fs::path folder, SaveScheduling scheduling, std::vector<fs::path> reserved)
    : folder_(std::move(folder)), scheduling_(std::move(scheduling)), reserved_(std::move(reserved)) {}

namespace {

// A folder path without a trailing separator, so that "a/b/" and "a/b" compare equal.
fs::path folder_form(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  // "a/b/" has an empty last part, so its parent "a/b" is taken; the root has no relative path and
  // stays as it is.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

Expected<std::string> SettingsService::store_key(const std::string& name) const {
  // Only a plain file name: a path with folders could reach the program's own files, such as the
  // live log, and move them aside as broken settings.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
    return Expected<std::string>::failure("a settings file must be named by a plain file name in the data folder: \"" +
                                          name + "\"");
  // Both sides are brought to the same form before comparing. The resulting text is the key in
  // `by_name_` and also the path the store loads from.
  const fs::path target = folder_form(folder_ / name);
  for (const auto& folder : reserved_)
    if (target == folder_form(folder))
      return Expected<std::string>::failure("a settings file cannot be the folder " + folder.string() + ": \"" + name +
                                            "\"");
  return target.string();
}

Expected<std::shared_ptr<SettingsStore>> SettingsService::open(const std::string& name, bool auto_save) {
  auto key = store_key(name);
  if (!key) return Expected<std::shared_ptr<SettingsStore>>::failure(key.error());
  // Held through the load, so two simultaneous opens of one name share a single store instead of
  // each writing its own copy.
  std::lock_guard lock(mutex_);
  return open_locked(key.value(), auto_save);
}

Expected<std::shared_ptr<SettingsStore>> SettingsService::open_within(const std::string& name,
                                                                      std::chrono::milliseconds bound) {
  using Result = Expected<std::shared_ptr<SettingsStore>>;
  auto key = store_key(name);
  if (!key) return Result::failure(key.error());
  // The bound covers the wait for the lock only; a first open still takes as long as reading the
  // file does.
  std::unique_lock lock(mutex_, bound);
  if (!lock) return Result::failure("the settings-store service stayed busy");
  return open_locked(key.value(), false);
}

// The caller must hold `mutex_`.
Expected<std::shared_ptr<SettingsStore>> SettingsService::open_locked(const std::string& key, bool auto_save) {
  auto found = by_name_.find(key);
  if (found == by_name_.end()) {
    auto loaded = SettingsStore::load(next_id_, key, scheduling_);
    // A failed load is not remembered and uses up no id, so the next open tries the file again.
    if (!loaded) return loaded;
    ++next_id_;
    by_id_[loaded.value()->id()] = loaded.value();
    found = by_name_.emplace(key, loaded.value()).first;
  }
  // Auto-save is only ever switched on here; opening a store again with false leaves it on for
  // those who asked for it.
  if (auto_save) found->second->enable_auto_save();
  return found->second;
}

std::shared_ptr<SettingsStore> SettingsService::find(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  const auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

// The stores are copied out first, so the service is not locked during the disk writes. One
// store's failure is logged and the others are still saved.
void SettingsService::save_all() {
  std::vector<std::shared_ptr<SettingsStore>> stores;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [name, store] : by_name_) stores.push_back(store);
  }
  for (const auto& store : stores) {
    // Stopped first, as the save below covers what the timer was waiting to write. A worker save
    // already under way is waited for through the store's write mutex.
    store->stop_timer();
    if (Status saved = store->save_changes(); !saved)
      log_error(target::settings_store,
                "failed to save store " + store->path().string() + " with error " + saved.error());
  }
}

}  // namespace tv
