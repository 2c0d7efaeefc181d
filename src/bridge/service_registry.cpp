/*
 * Keeps named start functions in a list and runs them from front to back on the caller's thread.
 */
#include "bridge/service_registry.h"

#include <algorithm>

namespace tv {

void ServiceRegistry::add(std::string name, Start start) {
  // Keeps names unique: adding a, b and a again leaves b, a.
  std::erase_if(services_, [&](const Service& service) { return service.name == name; });
  services_.push_back(Service{std::move(name), std::move(start)});
}

void ServiceRegistry::start_all() {
  for (const auto& service : services_) service.start();
}

std::vector<std::string> ServiceRegistry::names() const {
  std::vector<std::string> names;
  for (const auto& service : services_) names.push_back(service.name);
  return names;
}

}  // namespace tv
