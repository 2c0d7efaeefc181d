/*
 * Registers the program's commands on the router, each a thin adapter from the JSON arguments to
 * one service and from its outcome to a JSON answer. Window and start-up file are handled on the
 * main thread, while file writes go to a worker in a lane keyed by the target path. The callables
 * are copied into the handlers, but the save tracker is captured by reference and must outlive
 * them.
 */
#include "bridge/program_commands.h"

#include "documents/file_operations.h"

namespace tv {

void install_program_commands(CommandRouter& router, const ProgramServices& services) {
  router.add_command("show_window", RunsOn::MainThread,
                     [show = services.show_main_window](const CommandRequest&) -> Answer {
                       Status status = show();
                       if (!status) return Answer::failure(status.error());
                       return nlohmann::json(nullptr);
                     });

  router.add_command("get_startup_file", RunsOn::MainThread,
                     [take = services.take_startup_file](const CommandRequest&) -> Answer {
                       const auto path = take();
                       return path ? nlohmann::json(*path) : nlohmann::json(nullptr);
                     });

  // Saves of one document run one after another, in the order they were asked for.
  router.add_serial_command("atomic_write", target_path_of,
                            [&saves = services.saves](const CommandRequest& request) -> Answer {
                              auto path = read_path(request, "filePath");
                              if (!path) return Answer::failure(path.error());
                              auto content = read_text(request, "content");
                              if (!content) return Answer::failure(content.error());
                              // Both arguments are read before this, so a refused request never
                              // reaches the tracker. From here on the save is reported as ended
                              // whether the write succeeds or returns a failure.
                              saves.started(path.value());
                              Status written = atomic_write(path.value(), content.value());
                              saves.ended(path.value(), written);
                              if (!written) return Answer::failure(written.error());
                              return nlohmann::json(nullptr);
                            });
}

}  // namespace tv
