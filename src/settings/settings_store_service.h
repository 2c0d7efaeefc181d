#pragma once

#include "bridge/command_router.h"
#include "settings/settings_store.h"

namespace tv {

// The page's way to the settings stores:
//   "plugin:store|load" {path, autoSave?} → the store's id (a plain file name in the data folder; autoSave
//                                           defaults to true)
//   "plugin:store|get"  {rid, key}        → {"exists": true, "value": v} or {"exists": false}
//   "plugin:store|set"  {rid, key, value} → null once the store holds the value
//   "plugin:store|save" {rid}             → null once the file is written, or the write's error
void install_settings_store_service(CommandRouter& router, SettingsService& service);

}  // namespace tv
