#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.h"

namespace tv {

// A restartable single-shot wait. `restart` and `stop` are called on the thread that owns the
// timer, and `fire` runs there.
class SaveTimer {
 public:
  virtual ~SaveTimer() = default;
  virtual void restart(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void stop() = 0;
};

// How a store waits before writing, and where the write runs.
struct SaveScheduling {
  std::function<std::unique_ptr<SaveTimer>()> make_timer;
  std::function<void(std::function<void()>)> run_on_worker;
};

// Quiet time after the last change of a burst before the file is written.
inline constexpr std::chrono::milliseconds save_delay{100};

// The file's text: two blanks per level, one member or element a line, characters outside ASCII
// unescaped, no line feed after the final brace.
std::string settings_file_text(const nlohmann::json& entries);

// Replaces `path` by a file holding `text`: a temporary file beside it, flushed to the device,
// then renamed over it, so a crash leaves either the old or the new content.
Status write_file_atomically(const std::filesystem::path& path, std::string_view text);

// One settings file in memory: a JSON object whose members are kept whole, also those the program
// does not know. Reads and changes are safe from any thread; the file is written only by `save*`,
// one write at a time.
class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
 public:
  // Reads the file. A missing file gives an empty store; so does one that cannot be read as
  // settings, after it has been moved aside. Fails when such a file cannot be moved aside, so that
  // it is never overwritten, and when the path is something other than a regular file. Removes
  // the temporary files that writes of this store left when the program was ended during one.
  static Expected<std::shared_ptr<SettingsStore>> load(std::uint32_t id, std::filesystem::path path,
                                                       SaveScheduling scheduling);

  std::uint32_t id() const { return id_; }
  const std::filesystem::path& path() const { return path_; }
  bool auto_save() const;
  // From now on every change is written `save_delay` after the last change of a burst.
  void enable_auto_save();

  // The value stored under `key`, or nothing when the key is absent.
  std::optional<nlohmann::json> get(const std::string& key) const;
  // As `get`, but fails when the store stays locked for `bound`.
  Expected<std::optional<nlohmann::json>> get_within(const std::string& key, std::chrono::milliseconds bound) const;
  // Holds the value at once; with auto-save, (re)starts the wait before the write. Called on the
  // thread that owns the timers.
  void set(const std::string& key, nlohmann::json value);

  // Writes the whole file now, after a write that is running.
  Status save();
  // Writes the file when something changed since the last successful write.
  Status save_changes();
  // Ends a pending wait; the next write comes from `save*`.
  void stop_timer();

 private:
  SettingsStore(std::uint32_t id, std::filesystem::path path, nlohmann::json entries, SaveScheduling scheduling);
  Status write(bool only_changes);
  void schedule_write();

  const std::uint32_t id_;
  const std::filesystem::path path_;
  const SaveScheduling scheduling_;
  // Timed, so that a reader on a crash path gives up rather than wait for its own thread.
  mutable std::timed_mutex mutex_;
  nlohmann::json entries_;
  bool auto_save_ = false;
  std::uint64_t changes_ = 0;
  std::uint64_t written_changes_ = 0;
  std::unique_ptr<SaveTimer> timer_;
  // Held for the whole of one write, so writes never overlap and the last one holds the newest state.
  std::mutex write_mutex_;
};

// The settings-store service: one store per file name and process, shared by the interface and the
// host's own readers. The first open of a file reads it; later opens answer the same store.
class SettingsService {
 public:
  // `reserved` are folders of the program inside `folder` (the log folder) that no store may name.
  SettingsService(std::filesystem::path folder, SaveScheduling scheduling,
                  std::vector<std::filesystem::path> reserved = {});

  // The store of `name`, a plain file name in the folder. `auto_save` true turns auto-save on for
  // the store; false leaves it as an earlier open set it. A name with a folder in it, or that names
  // a folder or a reserved folder, is refused.
  Expected<std::shared_ptr<SettingsStore>> open(const std::string& name, bool auto_save);
  // As `open` without auto-save, but fails when the service stays locked for `bound`.
  Expected<std::shared_ptr<SettingsStore>> open_within(const std::string& name, std::chrono::milliseconds bound);
  // The open store with that id, or null.
  std::shared_ptr<SettingsStore> find(std::uint32_t id) const;
  // At a normal exit: every store with changes not yet written writes its file; a failure is
  // logged and the others still write.
  void save_all();

 private:
  Expected<std::string> store_key(const std::string& name) const;
  Expected<std::shared_ptr<SettingsStore>> open_locked(const std::string& key, bool auto_save);

  const std::filesystem::path folder_;
  const SaveScheduling scheduling_;
  const std::vector<std::filesystem::path> reserved_;
  mutable std::timed_mutex mutex_;
  std::map<std::string, std::shared_ptr<SettingsStore>> by_name_;
  std::map<std::uint32_t, std::shared_ptr<SettingsStore>> by_id_;
  std::uint32_t next_id_ = 1;
};

}  // namespace tv
