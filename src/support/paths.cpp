/*
 * Builds the program's folder paths by appending fixed names to the user's data folder. Nothing
 * here creates a folder or checks that it exists.
 */
#include "support/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "build_config.h"

namespace tv {

std::filesystem::path data_home() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) {
    // An unset or empty HOME is replaced by the password database's entry.
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : "/tmp";
  }
  return std::filesystem::path(home) / ".local" / "share";
}

std::filesystem::path app_data_dir() {
  return data_home() / build::identifier;
}

std::filesystem::path log_dir() {
  return app_data_dir() / "logs";
}

std::filesystem::path recovery_dir() {
  return app_data_dir() / "recovery";
}

}  // namespace tv
