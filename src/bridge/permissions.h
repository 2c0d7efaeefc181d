#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The service commands ("plugin:{service}|{command}") that the main window may call.
class Permissions {
 public:
  explicit Permissions(std::vector<std::string> allowed);
  bool allows(std::string_view name) const;
  static std::string refusal(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

 private:
  std::vector<std::string> allowed_;  // sorted
};

}  // namespace tv
