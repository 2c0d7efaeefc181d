#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tv {

// The host's services in start order. Registering a name again drops the earlier entry, which
// never starts, and appends the new one.
class ServiceRegistry {
 public:
  using Start = std::function<void()>;

  void add(std::string name, Start start);
  // Starts every service in order; a service that fails to start throws and stops the rest.
  void start_all();
  std::vector<std::string> names() const;

 private:
  struct Service {
    std::string name;
    Start start;
  };
  std::vector<Service> services_;
};

}  // namespace tv
