/*
 * Keeps texts that could not be saved in files of their own and names them in a JSON list in the
 * same folder, which carries them to a later run. Keeping appends to that list; taking reads and
 * deletes it, while the recovery files themselves stay. The page gets the entries through a
 * command that hands them out once per run. Texts and list are both written by `atomic_write`.
 */
#include "documents/recovery_files.h"

#include <ctime>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "documents/file_operations.h"
#include "logging/logging.h"

namespace tv {

namespace {

constexpr const char* list_name = "recovered.json";

std::vector<RecoveryFile> read_list(const std::filesystem::path& list) {
  std::ifstream in(list, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, broken JSON gives a discarded value, which is no array, so a
  // damaged list reads as an empty one.
  const auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
  std::vector<RecoveryFile> files;
  if (!parsed.is_array()) return files;
  for (const auto& entry : parsed) {
    if (!entry.is_object() || !entry.contains("document") || !entry.contains("file") ||
        !entry["document"].is_string() || !entry["file"].is_string())
      continue;
    files.push_back({entry["document"].get<std::string>(), entry["file"].get<std::string>()});
  }
  return files;
}

Status write_list(const std::filesystem::path& list, const std::vector<RecoveryFile>& files) {
  auto entries = nlohmann::json::array();
  for (const auto& file : files) entries.push_back({{"document", file.document}, {"file", file.file}});
  return atomic_write(list.string(), entries.dump(2));
}

// Local time to the second, so two calls within one second give the same stamp; `free_name` keeps
// the files apart.
std::string time_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
  return text;
}

// A name in `folder` that no file has yet.
std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& stem) {
  // Tries "<stem>.tvl", then "<stem> (2).tvl", "<stem> (3).tvl" and so on. The name is not
  // reserved: it counts as taken only once a file is written there.
  std::filesystem::path candidate = folder / (stem + ".tvl");
  for (int count = 2; std::filesystem::exists(candidate); ++count)
    candidate = folder / (stem + " (" + std::to_string(count) + ").tvl");
  return candidate;
}

}  // namespace

std::vector<RecoveryFile> keep_in_recovery_files(const std::map<std::string, std::string>& texts,
                                                 const std::filesystem::path& folder,
                                                 std::chrono::system_clock::time_point now) {
  std::vector<RecoveryFile> kept;
  if (texts.empty()) return kept;
  std::error_code made;
  // A folder that cannot be made is not reported here: each write below then fails with its own
  // reason and is logged.
  std::filesystem::create_directories(folder, made);
  const std::string stem = "unsaved " + time_stamp(now);
  for (const auto& [document, text] : texts) {
    // Every text of a call shares the stem, so the name is sought only after the text before it
    // was written: three texts end up as the plain stem, (2) and (3).
    const auto file = free_name(folder, stem);
    if (const Status written = atomic_write(file.string(), text); !written) {
      log_error(target::app, "❌ APP - Unsaved changes could not be kept: " + written.error());
      continue;
    }
    log_warn(target::app, "💾 APP - Unsaved changes kept in " + file.string());
    kept.push_back({document, file.string()});
  }
  // Entries already in the list belong to files no start has taken yet, so the new ones go after
  // them instead of replacing them.
  auto list = read_list(folder / list_name);
  list.insert(list.end(), kept.begin(), kept.end());
  if (const Status listed = write_list(folder / list_name, list); !listed)
    log_error(target::app, "❌ APP - The list of recovery files could not be written: " + listed.error());
  return kept;
}

std::vector<RecoveryFile> take_recovery_list(const std::filesystem::path& folder) {
  const auto list = folder / list_name;
  auto files = read_list(list);
  std::error_code removed;
  std::filesystem::remove(list, removed);
  for (const auto& file : files) log_info(target::app, "💾 APP - Unsaved changes of an earlier run are in " + file.file);
  return files;
}

void install_recovery_list(CommandRouter& router, std::filesystem::path folder) {
  // Taken once per run: a reload of the page after a crash does not name the files again.
  auto taken = std::make_shared<bool>(false);
  // The flag sits behind a shared pointer, so that copies of the handler use the same one. It is a
  // plain bool because the handler runs on the main thread only.
  router.add_command("take_recovery_files", RunsOn::MainThread,
                     [folder = std::move(folder), taken](const CommandRequest&) -> Answer {
                       auto entries = nlohmann::json::array();
                       if (*taken) return entries;
                       *taken = true;
                       for (const auto& file : take_recovery_list(folder))
                         entries.push_back({{"document", file.document}, {"file", file.file}});
                       return entries;
                     });
}

}  // namespace tv
