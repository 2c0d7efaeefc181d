#pragma once

#include <cups/cups.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

extern char** environ;

namespace tv {

// Points this process's CUPS clients at `server` while it lives: the environment for threads yet
// to ask, and this thread's own setting, which libcups keeps once read.
class CupsServerSetting {
 public:
  explicit CupsServerSetting(const std::string& server) {
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
  }
  ~CupsServerSetting() {
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }
  CupsServerSetting(const CupsServerSetting&) = delete;
  CupsServerSetting& operator=(const CupsServerSetting&) = delete;
};

// A CUPS scheduler of the test's own: its configuration, spool, logs and socket in a fresh
// folder, ended by its process id, so that the machine's printers and scheduler are never
// touched. Its raw queues copy each job's bytes to a file of the capture folder. While it runs,
// this process's CUPS clients ask it.
class PrivateCupsScheduler {
 public:
  PrivateCupsScheduler() {
    namespace fs = std::filesystem;
    for (const char* folder : {"etc", "spool", "spool/tmp", "cache", "state", "log", "bin/backend"}) {
      fs::create_directories(root_.path() / folder);
      fs::permissions(root_.path() / folder, fs::perms(0755));
    }
    fs::create_directories(captures());
    fs::permissions(captures(), fs::perms::all);
    link_server_programs();
    write_file(root_ / "etc/cups-files.conf", files_conf());
    write_file(root_ / "etc/cupsd.conf", "Listen " + socket() +
                                             "\nBrowsing Off\nWebInterface No\nLogLevel warn\nDefaultAuthType None\n"
                                             "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
                                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                             "</Policy>\n");
    pid_ = spawn({"cupsd", "-f", "-c", root_ / "etc/cupsd.conf", "-s", root_ / "etc/cups-files.conf"});
    wait_until_answering();
  }
  ~PrivateCupsScheduler() {
    resume();
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateCupsScheduler(const PrivateCupsScheduler&) = delete;
  PrivateCupsScheduler& operator=(const PrivateCupsScheduler&) = delete;

  std::string socket() const { return root_ / "cups.sock"; }
  std::filesystem::path captures() const { return root_.path() / "captures"; }

  // An enabled raw queue whose jobs land in the capture folder.
  void add_queue(const std::string& name) const {
    run({"lpadmin", "-h", socket(), "-p", name, "-E", "-v", "capture:" + captures().string()});
  }

  // Stops answering until `resume`.
  void stall() const { ::kill(pid_, SIGSTOP); }
  void resume() const { ::kill(pid_, SIGCONT); }

  // Every job the scheduler holds for `queue`, done or not.
  int job_count(const std::string& queue) const {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
  }

 private:
  static pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start " + args[0]);
    return pid;
  }
  static void run(const std::vector<std::string>& args) {
    int status = 0;
    ::waitpid(spawn(args), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  }
  static std::string cups_config(const char* flag) {
    std::string text;
    FILE* out = ::popen(("cups-config " + std::string(flag)).c_str(), "r");
    if (!out) throw std::runtime_error("cannot run cups-config");
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    ::pclose(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  std::string files_conf() const {
    std::string text;
    const std::pair<const char*, std::string> lines[] = {
        {"ServerRoot", root_ / "etc"},
        {"RequestRoot", root_ / "spool"},
        {"TempDir", root_ / "spool/tmp"},
        {"CacheDir", root_ / "cache"},
        {"StateDir", root_ / "state"},
        {"DataDir", cups_config("--datadir")},
        {"ServerBin", root_ / "bin"},
        {"ErrorLog", root_ / "log/error_log"},
        {"AccessLog", root_ / "log/access_log"},
        {"PageLog", root_ / "log/page_log"},
        {"Printcap", root_ / "printcap"},
        {"User", "lp"},
        {"Group", "lp"},
        {"SystemGroup", "root"},
    };
    for (const auto& [key, value] : lines) text += std::string(key) + " " + value + "\n";
    return text;
  }

  // The system's server programs, and a backend that writes "<folder>/<job id>" once complete.
  void link_server_programs() const {
    namespace fs = std::filesystem;
    const fs::path system = cups_config("--serverbin");
    for (const auto& entry : fs::directory_iterator(system))
      if (entry.path().filename() != "backend")
        fs::create_symlink(entry.path(), root_.path() / "bin" / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(system / "backend"))
      fs::create_symlink(entry.path(), root_.path() / "bin/backend" / entry.path().filename());
    const fs::path capture = root_.path() / "bin/backend/capture";
    write_file(capture,
               "#!/bin/sh\n[ \"$#\" -eq 0 ] && exit 0\nfolder=\"${DEVICE_URI#capture:}\"\n"
               "cat ${6:+\"$6\"} > \"$folder/$1.part\" || exit 1\nmv \"$folder/$1.part\" \"$folder/$1\"\n");
    fs::permissions(capture, fs::perms(0755));
  }

  // The scheduler answers once its socket takes a request; it gets a few seconds to start.
  void wait_until_answering() const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      if (int status = 0; ::waitpid(pid_, &status, WNOHANG) == pid_) throw std::runtime_error("cupsd exited");
      if (http_t* http =
              httpConnect2(socket().c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
        ipp_t* answer = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
        const bool answered = answer != nullptr;
        ippDelete(answer);
        httpClose(http);
        if (answered) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("cupsd did not start");
  }

  TempFolder root_;
  CupsServerSetting server_{socket()};
  pid_t pid_ = 0;
};

}  // namespace tv
