/*
 * Picks a request's command table by the prefix of its name, then either runs the handler on the
 * spot or wraps it in a task whose answer is posted back to the main thread. Tasks with a lane go
 * through a shared map of queues, where one worker at a time serves a lane. Only those queues need
 * a lock, because workers never look into the command tables.
 */
#include "bridge/command_router.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace tv {

CommandRouter::CommandRouter(Permissions permissions, TaskRunner run_task, MainThreadPost post_to_main)
    : permissions_(std::move(permissions)), run_task_(std::move(run_task)), post_to_main_(std::move(post_to_main)) {}

CommandRouter::TaskRunner CommandRouter::thread_pool_runner() {
  return [](Task task) { QThreadPool::globalInstance()->start(std::move(task)); };
}

CommandRouter::MainThreadPost CommandRouter::event_loop_post() {
  return
      [](Task task) { QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection); };
}

void CommandRouter::add_command(const std::string& name, RunsOn runs_on, Handler handler) {
  commands_[name] = Entry{runs_on, std::move(handler), {}};
}

void CommandRouter::add_serial_command(const std::string& name, LaneOf lane_of, Handler handler) {
  commands_[name] = Entry{RunsOn::Worker, std::move(handler), std::move(lane_of)};
}

void CommandRouter::add_service_command(const std::string& name, RunsOn runs_on, Handler handler) {
  service_commands_[name] = Entry{runs_on, std::move(handler), {}};
}

void CommandRouter::handle(CommandRequest request, Responder respond) const {
  const bool service = request.name.starts_with("plugin:");
  // Checked before the lookup, so a forbidden name gets the same refusal whether or not such a
  // command exists.
  if (service && !permissions_.allows(request.name)) {
    respond(Answer::failure(Permissions::refusal(request.name)));
    return;
  }
  const auto& table = service ? service_commands_ : commands_;
  const auto found = table.find(request.name);
  if (found == table.end()) {
    respond(Answer::failure(not_found(request.name)));
    return;
  }
  run(found->second, std::move(request), std::move(respond));
}

void CommandRouter::run(const Entry& entry, CommandRequest request, Responder respond) const {
  if (entry.runs_on == RunsOn::MainThread) {
    respond(entry.handler(request));
    return;
  }
  // The lane is taken here, on the main thread, so that arrival order is the order of requests.
  std::string lane = entry.lane_of ? entry.lane_of(request) : std::string();
  // The task holds its own copies of the handler and of the post function, so it refers to neither
  // the entry nor the router while it waits.
  Task task = [handler = entry.handler, request = std::move(request), respond = std::move(respond),
               post = post_to_main_]() {
    Answer answer = [&] {
      // In a lane, an exception that got past this point would leave the worker's loop before the
      // lane is erased, and later tasks would queue there with no worker to run them.
      try {
        return handler(request);
      } catch (const std::exception& error) {
        return Answer::failure(error.what());
      }
    }();
    post([respond, answer = std::move(answer)]() { respond(answer); });
  };
  if (entry.lane_of)
    run_in_lane(lane, std::move(task));
  else
    run_task_(std::move(task));
}

void CommandRouter::run_in_lane(const std::string& lane, Task task) const {
  {
    std::lock_guard lock(lanes_->mutex);
    // Tests and claims the lane in one step. With three requests for lane "a", the first inserts
    // an empty queue and starts a worker; the other two find the key and only append.
    auto [waiting, idle] = lanes_->waiting.try_emplace(lane);
    if (!idle) {
      waiting->second.push_back(std::move(task));
      return;
    }
  }
  // One worker runs the lane's tasks until none is left waiting.
  run_task_([lanes = lanes_, lane, first = std::move(task)]() mutable {
    Task current = std::move(first);
    for (;;) {
      // Runs without the lock, so new tasks can join the queue meanwhile.
      current();
      std::lock_guard lock(lanes->mutex);
      auto& waiting = lanes->waiting[lane];
      // The check and the erase share one hold of the lock: a task arriving now is either already
      // queued or finds the lane gone and starts a worker itself.
      if (waiting.empty()) {
        lanes->waiting.erase(lane);
        return;
      }
      current = std::move(waiting.front());
      waiting.pop_front();
    }
  });
}

}  // namespace tv
