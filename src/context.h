#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "assets.h"
#include "permissions.h"

namespace tv {

struct WindowRecord {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Tavelin";
  int width = 800;
  int height = 600;
  bool maximized = true;
  bool visible = false;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
};

// What the host knows before it runs, built once at start-up and only read afterwards.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowRecord window;
  std::string updater_public_key;
  AssetProvider assets;
  PackageInfo package;
  Permissions permissions;
  std::span<const unsigned char, 4096> window_icon_rgba;
};

std::unique_ptr<AppContext> build_context();

// Runs `body` on a new thread with an 8 MiB stack and waits for it. Throws std::system_error when
// the thread cannot be created; rethrows what the body threw.
std::unique_ptr<AppContext> run_on_context_thread(const std::function<std::unique_ptr<AppContext>()>& body);

inline constexpr std::size_t context_thread_stack_size = 8388608;

}  // namespace tv
