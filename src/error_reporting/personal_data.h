#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tv {

// The text with the user's home folder (`home`, and any "/home/<name>" or "C:\Users\<name>")
// shown as "~", and every path that ends in a document's extension as "<document>", whole: from
// its root ("/", "~/", "C:\", "file:") on, blanks and folder names included.
std::string without_personal_data(std::string_view text, std::string_view home);

// Every text of the event, keys included, passed through `without_personal_data`.
void remove_personal_data(nlohmann::json& event, std::string_view home);

}  // namespace tv
