#pragma once

#include <chrono>

#include "app/app_commands.h"
#include "platform/web_view.h"

namespace tv::platform {

// How long after the page has loaded the interface may take to ask for the window.
inline constexpr std::chrono::seconds show_window_grace{5};

// The interface shows the window once it has rendered. Should it never ask (a script error at
// start, a page that failed to load), the window is shown anyway `show_window_grace` after the
// load, with a warning that says why, so it never stays hidden for ever.
void show_window_unless_asked(MainWindow& window, WindowService& service);

}  // namespace tv::platform
