#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.h"

namespace tv {

enum class InstallerKind { Zip, Nsis, Msi };

// By the first bytes: a ZIP archive, an MZ program (an NSIS installer) or an OLE compound file
// (a Windows Installer package); anything else fails with "invalid updater binary format".
Expected<InstallerKind> detect_installer_kind(std::string_view bytes);

// A program and its arguments, passed as a list: no argument is ever parsed as a command line.
struct InstallerLaunch {
  std::string program;
  std::vector<std::string> arguments;
};

// One program argument inside the MSI property LAUNCHAPPARGS="…".
std::string escape_launch_argument(std::string_view argument);

// msiexec (under SYSTEMROOT's System32 when it is set) with the passive install arguments; the
// program's own arguments follow in LAUNCHAPPARGS for its next start.
InstallerLaunch msi_launch(const std::filesystem::path& package, const std::vector<std::string>& program_arguments,
                           const std::optional<std::string>& system_root);

// The installer itself with "/P" "/R" "/UPDATE" "/ARGS" and the program's arguments unchanged.
InstallerLaunch nsis_launch(const std::filesystem::path& installer, const std::vector<std::string>& program_arguments);

// Names of the installer's files.
struct InstallerNames {
  std::string app_name;
  std::string version;
};

// Creates "<app>-<version>-updater-XXXXXX" under `temp_root` exclusively with mode 0700, puts the
// installer in it (the ".exe" or ".msi" file, or the extracted ZIP) and answers how to start it.
Expected<InstallerLaunch> prepare_installer(std::string_view bytes, const InstallerNames& names,
                                            const std::filesystem::path& temp_root,
                                            const std::vector<std::string>& program_arguments,
                                            const std::optional<std::string>& system_root);

// Extracts a ZIP archive into `folder`. Entries with an absolute path, a ".." component or a
// link are refused before anything is written for them.
Status extract_zip(std::string_view bytes, const std::filesystem::path& folder);

}  // namespace tv
