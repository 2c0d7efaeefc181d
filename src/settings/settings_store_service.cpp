/*
 * Registers four page commands on the router and turns their named arguments into calls on the
 * settings service. A load opens a store by file name and answers its numeric id; get, set and
 * save carry that id as "rid" and look the store up again on each call, so a load has to come
 * first. Bad arguments and failed service calls end the handler early with a failed answer. The
 * handlers keep a reference to the service, so it must outlive them.
 */
#include "settings/settings_store_service.h"

namespace tv {

namespace {

// An id without an open store becomes a failure here, so handlers can use the store without a null
// check.
Expected<std::shared_ptr<SettingsStore>> open_store(const SettingsService& service, const CommandRequest& request) {
  using Result = Expected<std::shared_ptr<SettingsStore>>;
  auto id = read_u32(request, "rid");
  if (!id) return Result::failure(id.error());
  auto store = service.find(id.value());
  if (!store) return Result::failure("no settings store is open with the id " + std::to_string(id.value()));
  return store;
}

}  // namespace

void install_settings_store_service(CommandRouter& router, SettingsService& service) {
  // Loading reads the file, so it runs on a worker; the others touch memory only.
  router.add_service_command("plugin:store|load", RunsOn::Worker, [&service](const CommandRequest& request) -> Answer {
    auto path = read_path(request, "path");
    if (!path) return Answer::failure(path.error());
    auto auto_save = read_optional_bool(request, "autoSave");
    if (!auto_save) return Answer::failure(auto_save.error());
    // Two layers: the failed case was handled above, and an absent flag counts as true. Passing
    // false does not switch off auto-save that an earlier load turned on.
    auto store = service.open(path.value(), auto_save.value().value_or(true));
    if (!store) return Answer::failure(store.error());
    return nlohmann::json(store.value()->id());
  });

  router.add_service_command("plugin:store|get", RunsOn::MainThread,
                             [&service](const CommandRequest& request) -> Answer {
                               auto store = open_store(service, request);
                               if (!store) return Answer::failure(store.error());
                               auto key = read_text(request, "key");
                               if (!key) return Answer::failure(key.error());
                               auto value = store.value()->get(key.value());
                               // Only an absent key takes this branch; a stored JSON null answers
                               // "exists" true with a null value.
                               if (!value) return nlohmann::json{{"exists", false}};
                               return nlohmann::json{{"exists", true}, {"value", std::move(*value)}};
                             });

  // Stays on the main thread because `set` may restart the save timer, which belongs to that
  // thread.
  router.add_service_command("plugin:store|set", RunsOn::MainThread,
                             [&service](const CommandRequest& request) -> Answer {
                               auto store = open_store(service, request);
                               if (!store) return Answer::failure(store.error());
                               auto key = read_text(request, "key");
                               if (!key) return Answer::failure(key.error());
                               auto value = read_value(request, "value");
                               if (!value) return Answer::failure(value.error());
                               store.value()->set(key.value(), std::move(value.value()));
                               return nlohmann::json(nullptr);
                             });

  router.add_service_command("plugin:store|save", RunsOn::Worker, [&service](const CommandRequest& request) -> Answer {
    auto store = open_store(service, request);
    if (!store) return Answer::failure(store.error());
    if (Status saved = store.value()->save(); !saved) return Answer::failure(saved.error());
    return nlohmann::json(nullptr);
  });
}

}  // namespace tv
