#pragma once

#include <filesystem>

namespace tv {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path data_home();
// The program's own folder in it, named by the identifier; settings live here.
std::filesystem::path app_data_dir();
std::filesystem::path log_dir();
// Where the changes that could not be saved are kept when the program ends.
std::filesystem::path recovery_dir();

}  // namespace tv
