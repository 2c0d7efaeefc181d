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
  // The answer to a request from a page that is not the program's own, whatever it asks.
  static std::string foreign_page_refusal(std::string_view name) {
    return "Command " + std::string(name) + " refused: the page is not the program's own";
  }

 private:
  std::vector<std::string> allowed_;  // sorted
};

}  // namespace tv
