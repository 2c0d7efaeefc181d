#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tv {

// One stack frame as the panicking thread saw it.
struct StackFrame {
  std::uintptr_t instruction_address = 0;
  std::string module;    // the file of the loaded image that holds it; empty when unknown
  std::string function;  // demangled when the image exports it; empty otherwise
  std::uintptr_t symbol_address = 0;
  std::uintptr_t image_address = 0;
};

// One image loaded into the process, for symbolicating the frames later.
struct LoadedImage {
  std::string file;
  std::uintptr_t address = 0;
  std::uint64_t size = 0;
  std::string build_id;  // lowercase hexadecimal; empty when the image has none
};

// What the event tells of the machine and the process.
struct SystemContext {
  std::string os_name;  // "Linux" when the distribution does not say
  std::string os_version;
  std::string os_pretty_name;
  std::string kernel_version;
  std::string arch;
  std::string cpu_description;
  unsigned processor_count = 0;
  long pid = 0;
  std::string executable;
  long thread_id = 0;
  std::string thread_name;
};

// A panic as the reporter sends it.
struct PanicReport {
  std::string message;
  std::vector<StackFrame> frames;  // innermost first
  std::chrono::system_clock::time_point time;
};

// The current thread's stack, innermost first, without this function's own frame.
std::vector<StackFrame> capture_stack();
std::vector<LoadedImage> loaded_images();
SystemContext system_context();

// A new event id: 32 lowercase hexadecimal digits of a random (version 4) identifier.
std::string new_event_id();

// "2024-05-01T12:00:00.123Z"
std::string rfc3339(std::chrono::system_clock::time_point time);

// The sentry id of an ELF image: its build id's first 16 bytes as a little-endian GUID.
std::string debug_id_from_build_id(const std::string& build_id);

// The fatal event of a panic: no user, address or host name, no release and no breadcrumbs.
nlohmann::json build_panic_event(const std::string& event_id, const PanicReport& panic,
                                 const std::vector<LoadedImage>& images, const SystemContext& system);

}  // namespace tv
