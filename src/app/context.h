#pragma once

#include <pthread.h>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "assets/assets.h"
#include "bridge/permissions.h"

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

using ContextBody = std::function<std::unique_ptr<AppContext>()>;
// pthread_create, or a stand-in that tests use to make the thread fail to start.
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Runs `body` on a new thread with an 8 MiB stack and waits for it. Throws std::system_error when
// the thread cannot be created; rethrows what the body threw.
std::unique_ptr<AppContext> run_on_context_thread(const ContextBody& body, ThreadCreate create = pthread_create);

// The same, but a failure ends the process with exit code 101 and a line on standard error.
std::unique_ptr<AppContext> build_context_or_exit(const ContextBody& body = build_context,
                                                  ThreadCreate create = pthread_create);

inline constexpr std::size_t context_thread_stack_size = 8388608;

}  // namespace tv
