#include "documents/file_operations.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "logging/logging.h"
#include "support/atomic_file.h"

namespace tv {

namespace {

constexpr std::string_view area = "ATOMIC_WRITE - ";

void debug(std::string_view emoji, const std::string& text) {
  log_debug(target::file_operations, std::string(emoji) + " " + std::string(area) + text);
}

void info(std::string_view emoji, const std::string& text) {
  log_info(target::file_operations, std::string(emoji) + " " + std::string(area) + text);
}

void error(const std::string& text) {
  log_error(target::file_operations, "❌ " + std::string(area) + text);
}

Status fail(const std::string& text) {
  error(text);
  return Status::failure(text);
}

void log_final_statistics(const std::string& file_path, std::string_view content) {
  debug("📊", "Final statistics:");
  struct stat info {};
  if (::stat(file_path.c_str(), &info) != 0) {
    log_debug(target::file_operations, "   ⚠️ Unable to read final file metadata: " + os_error(errno));
    return;
  }
  log_debug(target::file_operations, "   📏 Final size: " + std::to_string(info.st_size) + " bytes");
  if (static_cast<std::uintmax_t>(info.st_size) == content.size())
    log_debug(target::file_operations, "   ✅ Integrity: Size matches written content");
}

// A rename needs only the folder's permission, so without this a document that the user may not
// write would be replaced anyway. No write bit counts too, so that the privileged user also keeps
// a document marked read-only.
bool is_read_only(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return (info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

std::string os_error(int code) {
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return std::string(::strerror_l(code, c_locale)) + " (os error " + std::to_string(code) + ")";
}

std::string target_path_of(const CommandRequest& request) {
  const auto& args = request.args;
  if (args.is_object() && args.contains("filePath") && args["filePath"].is_string())
    return args["filePath"].get<std::string>();
  return {};
}

void remove_temporary_file(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (::unlink(path.c_str()) != 0) {
    log_error(target::file_operations,
              "⚠️ " + std::string(area) + "Failed to clean up temporary file " + path + ": " + os_error(errno));
    return;
  }
  debug("🧹", "Temporary file cleaned up: " + path);
}

Status atomic_write(const std::string& document_path, std::string_view content, const SaveCalls& calls) {
  info("💾", "Starting atomic write");
  // The path is named only where a step fails: a log line for every save would keep the names
  // of the user's documents in the log.
  debug("📏", "Content size: " + std::to_string(content.size()) + " bytes");

  // A document opened through a link is replaced beside the file the link names; the link stays.
  const auto resolved = link_target(document_path);
  if (!resolved) return fail("Unable to follow the link " + document_path + ": " + resolved.error());
  const std::string& file_path = resolved.value();
  const auto parent = parent_directory(file_path);
  if (!parent) return fail("Unable to determine parent directory of target file");
  struct stat parent_info {};
  if (::stat(parent->c_str(), &parent_info) != 0) return fail("Parent directory does not exist: " + *parent);
  if (is_read_only(file_path)) return fail(file_path + " is read-only");

  FileReplacement file(file_path, {.temporary_name = TemporaryName::fixed,
                                   .calls = calls,
                                   .describe = os_error,
                                   .remove_temporary = remove_temporary_file});
  const std::string& temporary = file.temporary_path();

  debug("📝", "Step 1/3: Creating temporary file");
  if (Status created = file.create(); !created)
    return fail("Unable to create temporary file " + temporary + ": " + created.error());
  debug("✅", "Temporary file created successfully");

  debug("📝", "Step 2/3: Writing content");
  Status written = file.write(content);
  if (written) written = file.flush();
  if (written) written = file.close();
  if (!written) return fail("Unable to write to temporary file: " + written.error());
  info("✅", "Content written and synchronized successfully");

  debug("🔄", "Step 3/3: Atomic rename");
  if (Status renamed = file.rename(); !renamed) {
    const std::string text = "Atomic rename failed from " + temporary + " to " + file_path + ": " + renamed.error();
    error(text);
    error("Target file remained unchanged");
    return Status::failure(text);
  }
  // The document already holds the new content, so a folder that cannot be flushed is reported
  // but does not fail the save.
  if (Status flushed = file.sync_folder(); !flushed)
    log_warn(target::file_operations,
             "⚠️ " + std::string(area) + "Unable to flush folder " + *parent + ": " + flushed.error());
  info("✅", "Atomic rename successful");
  info("🎉", "Atomic write completed successfully");
  log_final_statistics(file_path, content);
  return success();
}

}  // namespace tv
