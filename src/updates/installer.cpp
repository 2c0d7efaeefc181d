/*
 * Turns the bytes of a downloaded installer into a program and argument list, without starting
 * anything. prepare_installer tells the format from the leading bytes, makes a fresh private
 * folder, stores or unpacks the bytes there, and passes the resulting path to msi_launch or
 * nsis_launch. The format is settled before the folder is made, so unknown bytes leave nothing on
 * disk. The steps share no state: each hands its result on or returns the first error as text.
 */
#include "updates/installer.h"

#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "updates/archive_reader.h"

namespace tv {

namespace {

namespace fs = std::filesystem;

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

std::string system_error_text(int error) {
  return std::strerror(error);
}

// Writes the whole file, created exclusively and readable by its owner only.
Status write_private_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL makes the open fail when the name exists, even as a dangling link, so a second archive
  // entry of the same name ends the extraction instead of overwriting the first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Status::failure(system_error_text(errno));
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A signal that interrupts the call before any byte is written is no error; the same bytes are
    // tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // close may change errno, so the reason is saved first.
      const int error = errno;
      ::close(fd);
      return Status::failure(system_error_text(error));
    }
    // write may take fewer bytes than asked; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return Status::failure(system_error_text(errno));
  return success();
}

Expected<fs::path> make_private_folder(const fs::path& temp_root, const InstallerNames& names) {
  // mkdtemp replaces the six X in place, so the pattern must be a writable string; afterwards it
  // holds the folder's real path.
  std::string pattern = (temp_root / (names.app_name + "-" + names.version + "-updater-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return Expected<fs::path>::failure(system_error_text(errno));
  return fs::path(pattern);
}

// Judges the text alone and never looks at the disk. Whole components are compared: "a/../b" is
// refused although it would stay inside, while "..a/b" passes.
bool is_safe_entry_path(const std::string& name) {
  const fs::path path(name);
  if (name.empty() || path.is_absolute()) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

// The first top-level entry whose extension is exactly "exe" or "msi".
std::optional<fs::path> find_installer_in(const fs::path& folder) {
  // With an error code the iterator of a folder that cannot be opened is simply at its end, so the
  // answer is then none.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const auto extension = entry.path().extension();
    // The case counts: "Setup.EXE" is passed over. The directory's order is unspecified, so with
    // two matches either may be the answer.
    if (extension == ".exe" || extension == ".msi") return entry.path();
  }
  return std::nullopt;
}

}  // namespace

Expected<InstallerKind> detect_installer_kind(std::string_view bytes) {
  using namespace std::string_view_literals;
  // The marks are compared whole, so input shorter than a mark does not match it, and empty input
  // falls through to the failure.
  for (const auto mark : {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv, "PK00PK\x03\x04"sv})
    if (starts_with_bytes(bytes, mark)) return InstallerKind::Zip;
  if (starts_with_bytes(bytes, "MZ")) return InstallerKind::Nsis;
  if (starts_with_bytes(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return InstallerKind::Msi;
  return Expected<InstallerKind>::failure("invalid updater binary format");
}

// The result stands inside a quoted property value, where a doubled quote means one literal quote.
// So a b becomes ""a b"", a quote within the argument becomes four, and an empty argument becomes
// an opening and a closing pair, four quotes in all. Text without spaces or quotes is returned as
// it is.
std::string escape_launch_argument(std::string_view argument) {
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string escaped;
  for (const char c : argument) escaped += c == '"' ? std::string("\"\"\"\"") : std::string(1, c);
  const auto equals = escaped.find('=');
  // For an option only the part after the first equals sign is wrapped: --name=a b becomes
  // --name=""a b"". The search runs on the escaped text, which is sound because escaping adds only
  // quotes.
  if (escaped.starts_with('-') && equals != std::string::npos)
    return escaped.substr(0, equals + 1) + "\"\"" + escaped.substr(equals + 1) + "\"\"";
  return "\"\"" + escaped + "\"\"";
}

InstallerLaunch msi_launch(const fs::path& package, const std::vector<std::string>& program_arguments,
                           const std::optional<std::string>& system_root) {
  std::string launch_arguments;
  for (const auto& argument : program_arguments) {
    // The separator goes before each argument but the first. This test works because an escaped
    // argument is not empty, even when the argument was.
    if (!launch_arguments.empty()) launch_arguments += ' ';
    launch_arguments += escape_launch_argument(argument);
  }
  return {
      .program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe",
      .arguments = {"/i", package.string(), "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
                    "LAUNCHAPPARGS=\"" + launch_arguments + "\""},
  };
}

InstallerLaunch nsis_launch(const fs::path& installer, const std::vector<std::string>& program_arguments) {
  // The program's arguments are appended after "/ARGS", so installer switches must be added before
  // it.
  InstallerLaunch launch{.program = installer.string(), .arguments = {"/P", "/R", "/UPDATE", "/ARGS"}};
  launch.arguments.insert(launch.arguments.end(), program_arguments.begin(), program_arguments.end());
  return launch;
}

// Unpacks entry by entry in archive order and stops at the first error; entries written before it
// stay in the folder.
Status extract_zip(std::string_view bytes, const fs::path& folder) {
  ArchiveReader reader(archive_read_new());
  archive_read_support_format_zip(reader.get());
  // libarchive reads from this memory without copying it, so the bytes must stay alive until the
  // reader is done.
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return Status::failure(archive_error(reader.get()));
  for (;;) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) return success();
    // A mere warning from libarchive also ends the extraction.
    if (next != ARCHIVE_OK) return Status::failure(archive_error(reader.get()));
    const char* raw_name = archive_entry_pathname(entry);
    // An entry without a readable name gets the empty name, which the path check refuses.
    const std::string name = raw_name ? raw_name : "";
    // This must come before the join below: joining an absolute path would discard the folder.
    if (!is_safe_entry_path(name)) return Status::failure("the archive entry `" + name + "` leaves the folder");
    const auto type = archive_entry_filetype(entry);
    // A hard link entry can carry the type of a regular file, so links are asked for apart from
    // the type. With no links made, later entries cannot be led out of the folder through one.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
      return Status::failure("the archive entry `" + name + "` is not a plain file or folder");
    const fs::path target = folder / fs::path(name);
    std::error_code error;
    if (type == AE_IFDIR) {
      fs::create_directories(target, error);
      if (error) return Status::failure(error.message());
      continue;
    }
    // An archive may list a file without listing its folders first. Folders that already exist are
    // no error.
    fs::create_directories(target.parent_path(), error);
    if (error) return Status::failure(error.message());
    std::string content;
    char buffer[65536];
    for (;;) {
      const la_ssize_t read = archive_read_data(reader.get(), buffer, sizeof buffer);
      // The content is collected before the target is created, so a damaged entry leaves no
      // partial file.
      if (read < 0) return Status::failure(archive_error(reader.get()));
      if (read == 0) break;
      content.append(buffer, static_cast<std::size_t>(read));
    }
    if (Status written = write_private_file(target, content); !written) return written;
  }
}

Expected<InstallerLaunch> prepare_installer(std::string_view bytes, const InstallerNames& names,
                                            const fs::path& temp_root,
                                            const std::vector<std::string>& program_arguments,
                                            const std::optional<std::string>& system_root) {
  using Prepared = Expected<InstallerLaunch>;
  auto kind = detect_installer_kind(bytes);
  if (!kind) return Prepared::failure(kind.error());
  auto folder = make_private_folder(temp_root, names);
  if (!folder) return Prepared::failure(folder.error());
  // For "tv" and "1.2.0" the installer is named "tv-1.2.0-installer.exe" or ".msi".
  const std::string base = names.app_name + "-" + names.version + "-installer";
  switch (kind.value()) {
    case InstallerKind::Zip: {
      if (Status extracted = extract_zip(bytes, folder.value()); !extracted)
        return Prepared::failure(extracted.error());
      const auto installer = find_installer_in(folder.value());
      if (!installer) return Prepared::failure("binary for the current target not found in the archive");
      // find_installer_in answers only these two extensions, so whatever is not ".msi" here is an
      // ".exe".
      if (installer->extension() == ".msi") return msi_launch(*installer, program_arguments, system_root);
      return nsis_launch(*installer, program_arguments);
    }
    case InstallerKind::Nsis: {
      const fs::path installer = folder.value() / (base + ".exe");
      if (Status written = write_private_file(installer, bytes); !written) return Prepared::failure(written.error());
      return nsis_launch(installer, program_arguments);
    }
    case InstallerKind::Msi: {
      const fs::path package = folder.value() / (base + ".msi");
      if (Status written = write_private_file(package, bytes); !written) return Prepared::failure(written.error());
      return msi_launch(package, program_arguments, system_root);
    }
  }
  // Each named kind returns inside the switch; this serves a value outside the enumeration.
  return Prepared::failure("invalid updater binary format");
}

}  // namespace tv
