#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/command_args.h"
#include "bridge/permissions.h"
#include "support/expected.h"

namespace tv {

// The JSON value of answers and event payloads: objects keep their members in the order they
// were added, which is the order the page reads in the raw text.
using BridgeJson = nlohmann::ordered_json;
using Answer = Expected<BridgeJson>;
using Responder = std::function<void(const Answer&)>;

// Where a command runs: at once on the main thread, or as a task on a worker thread.
enum class RunsOn { MainThread, Worker };

// Routes every request of the page: the program's own commands by exact name, and the service
// commands ("plugin:…") behind the window's permissions. Each request is answered exactly once,
// always on the main thread.
class CommandRouter {
 public:
  using Handler = std::function<Answer(const CommandRequest&)>;
  using Task = std::function<void()>;
  // Runs a task on a worker thread.
  using TaskRunner = std::function<void(Task)>;
  // Runs a function on the main thread, later.
  using MainThreadPost = std::function<void(Task)>;

  CommandRouter(Permissions permissions, TaskRunner run_task, MainThreadPost post_to_main);

  // Thread pool and queued main-thread calls of the running application.
  static TaskRunner thread_pool_runner();
  static MainThreadPost event_loop_post();

  void add_command(const std::string& name, RunsOn runs_on, Handler handler);
  // A worker command whose requests with the same lane run one at a time, in arrival order;
  // requests of different lanes may run side by side.
  using LaneOf = std::function<std::string(const CommandRequest&)>;
  void add_serial_command(const std::string& name, LaneOf lane_of, Handler handler);
  void add_service_command(const std::string& name, RunsOn runs_on, Handler handler);

  void handle(CommandRequest request, Responder respond) const;

  // Hears every request as it arrives, before it is routed; the test build records them.
  using RequestObserver = std::function<void(const CommandRequest&)>;
  void observe_requests(RequestObserver observer) { observer_ = std::move(observer); }

  static std::string not_found(const std::string& name) { return "Command " + name + " not found"; }

 private:
  struct Entry {
    RunsOn runs_on;
    Handler handler;
    LaneOf lane_of;
  };
  // The tasks waiting in each busy lane; a lane is present while one of its tasks runs.
  struct Lanes {
    std::mutex mutex;
    std::map<std::string, std::deque<Task>> waiting;
  };
  void run(const Entry& entry, CommandRequest request, Responder respond) const;
  void run_in_lane(const std::string& lane, Task task) const;

  Permissions permissions_;
  TaskRunner run_task_;
  MainThreadPost post_to_main_;
  std::map<std::string, Entry, std::less<>> commands_;
  std::map<std::string, Entry, std::less<>> service_commands_;
  std::shared_ptr<Lanes> lanes_ = std::make_shared<Lanes>();
  RequestObserver observer_;
};

}  // namespace tv
