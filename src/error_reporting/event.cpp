#include "error_reporting/event.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <thread>

namespace tv {

namespace {

std::string hex_address(std::uintptr_t address) {
  char text[2 + 2 * sizeof address + 1];
  std::snprintf(text, sizeof text, "0x%zx", static_cast<std::size_t>(address));
  return text;
}

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                       &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

std::string executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string build_id_of(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const auto& header = info.dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const unsigned char*>(info.dlpi_addr + header.p_vaddr);
    const auto* end = at + header.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
      const auto* name = at + sizeof(ElfW(Nhdr));
      const auto* desc = name + ((note->n_namesz + 3) & ~3u);
      if (desc + note->n_descsz > end) break;
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::equal(name, name + 4, "GNU")) {
        std::string id;
        char digits[3];
        for (unsigned j = 0; j < note->n_descsz; ++j) {
          std::snprintf(digits, sizeof digits, "%02x", desc[j]);
          id += digits;
        }
        return id;
      }
      at = desc + ((note->n_descsz + 3) & ~3u);
    }
  }
  return {};
}

std::map<std::string, std::string> os_release() {
  std::map<std::string, std::string> fields;
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || line.starts_with('#')) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    fields[line.substr(0, equals)] = value;
  }
  return fields;
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("model name")) continue;
    const auto colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return {};
}

std::string current_thread_name() {
  char name[32] = {};
  std::ifstream in("/proc/thread-self/comm");
  in.getline(name, sizeof name);
  return name;
}

}  // namespace

__attribute__((noinline)) std::vector<StackFrame> capture_stack() {
  void* addresses[128];
  const int count = ::backtrace(addresses, 128);
  std::vector<StackFrame> frames;
  for (int i = 1; i < count; ++i) {
    StackFrame frame;
    frame.instruction_address = reinterpret_cast<std::uintptr_t>(addresses[i]);
    Dl_info info{};
    if (::dladdr(addresses[i], &info) != 0) {
      if (info.dli_fname) frame.module = info.dli_fname;
      if (info.dli_sname) frame.function = demangled(info.dli_sname);
      frame.symbol_address = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
      frame.image_address = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

std::vector<LoadedImage> loaded_images() {
  std::vector<LoadedImage> images;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& list = *static_cast<std::vector<LoadedImage>*>(data);
        ElfW(Addr) low = ~ElfW(Addr){0}, high = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& header = info->dlpi_phdr[i];
          if (header.p_type != PT_LOAD) continue;
          low = std::min(low, header.p_vaddr);
          high = std::max(high, header.p_vaddr + header.p_memsz);
        }
        if (high == 0) return 0;
        LoadedImage image;
        // The program itself is listed with an empty name.
        image.file = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : executable_path();
        image.address = info->dlpi_addr + low;
        image.size = high - low;
        image.build_id = build_id_of(*info);
        if (!image.file.empty()) list.push_back(std::move(image));
        return 0;
      },
      &images);
  return images;
}

SystemContext system_context() {
  SystemContext system;
  utsname names{};
  if (::uname(&names) == 0) {
    system.os_name = names.sysname;
    system.kernel_version = names.release;
    system.arch = names.machine;
  }
  const auto release = os_release();
  if (auto name = release.find("NAME"); name != release.end()) system.os_name = name->second;
  if (auto version = release.find("VERSION_ID"); version != release.end()) system.os_version = version->second;
  if (auto pretty = release.find("PRETTY_NAME"); pretty != release.end()) system.os_pretty_name = pretty->second;
  system.cpu_description = cpu_model();
  system.processor_count = std::thread::hardware_concurrency();
  system.pid = ::getpid();
  system.executable = executable_path();
  system.thread_id = ::syscall(SYS_gettid);
  system.thread_name = current_thread_name();
  return system;
}

std::string new_event_id() {
  std::random_device source;
  std::uniform_int_distribution<unsigned> byte(0, 255);
  unsigned char bytes[16];
  for (auto& b : bytes) b = static_cast<unsigned char>(byte(source));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  std::string id;
  char digits[3];
  for (auto b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    id += digits;
  }
  return id;
}

std::string rfc3339(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto millis = duration_cast<milliseconds>(time - seconds).count();
  const std::time_t t = system_clock::to_time_t(seconds);
  std::tm parts{};
  ::gmtime_r(&t, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
  return text;
}

std::string debug_id_from_build_id(const std::string& build_id) {
  std::string id = build_id.substr(0, 32);
  id.resize(32, '0');
  // The first three fields of the GUID are stored little-endian.
  const auto swap = [&](std::size_t at, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes / 2; ++i) {
      std::swap(id[at + 2 * i], id[at + 2 * (bytes - 1 - i)]);
      std::swap(id[at + 2 * i + 1], id[at + 2 * (bytes - 1 - i) + 1]);
    }
  };
  swap(0, 4);
  swap(8, 2);
  swap(12, 2);
  return id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" + id.substr(16, 4) + "-" +
         id.substr(20);
}

nlohmann::json build_panic_event(const std::string& event_id, const PanicReport& panic,
                                 const std::vector<LoadedImage>& images, const SystemContext& system) {
  using nlohmann::json;
  json frames = json::array();
  // The service lists frames outermost first.
  for (auto frame = panic.frames.rbegin(); frame != panic.frames.rend(); ++frame) {
    json entry{{"instruction_addr", hex_address(frame->instruction_address)}};
    if (!frame->module.empty()) entry["package"] = frame->module;
    if (!frame->function.empty()) entry["function"] = frame->function;
    if (frame->symbol_address) entry["symbol_addr"] = hex_address(frame->symbol_address);
    if (frame->image_address) entry["image_addr"] = hex_address(frame->image_address);
    frames.push_back(std::move(entry));
  }
  json debug_images = json::array();
  for (const auto& image : images) {
    json entry{{"type", "elf"},
               {"code_file", image.file},
               {"image_addr", hex_address(image.address)},
               {"image_size", image.size}};
    if (!image.build_id.empty()) {
      entry["code_id"] = image.build_id;
      entry["debug_id"] = debug_id_from_build_id(image.build_id);
    }
    debug_images.push_back(std::move(entry));
  }
  json os{{"type", "os"}, {"name", system.os_name}, {"kernel_version", system.kernel_version}};
  if (!system.os_version.empty()) os["version"] = system.os_version;
  if (!system.os_pretty_name.empty()) os["raw_description"] = system.os_pretty_name;
  return json{
      {"event_id", event_id},
      {"timestamp", rfc3339(panic.time)},
      {"platform", "native"},
      {"level", "fatal"},
      {"environment", "production"},
      {"exception",
       {{"values", json::array({{{"type", "panic"},
                                 {"value", panic.message},
                                 {"mechanism", {{"type", "panic"}, {"handled", false}}},
                                 {"stacktrace", {{"frames", std::move(frames)}}}}})}}},
      {"debug_meta", {{"images", std::move(debug_images)}}},
      {"contexts",
       {{"os", std::move(os)},
        {"device",
         {{"type", "device"},
          {"arch", system.arch},
          {"processor_count", system.processor_count},
          {"cpu_description", system.cpu_description}}},
        {"process",
         {{"pid", system.pid},
          {"executable", system.executable},
          {"thread_id", system.thread_id},
          {"thread_name", system.thread_name}}}}},
  };
}

}  // namespace tv
