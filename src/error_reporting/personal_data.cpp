#include "error_reporting/personal_data.h"

#include <regex>

namespace tv {

namespace {

bool is_name_char(char c) {
  return c != '/' && c != '\\';
}

std::string without_home(std::string_view text, std::string_view home) {
  while (home.size() > 1 && (home.back() == '/' || home.back() == '\\')) home.remove_suffix(1);
  if (home.size() <= 1) return std::string(text);
  std::string result;
  std::size_t from = 0;
  for (auto at = text.find(home); at != std::string_view::npos; at = text.find(home, from)) {
    const std::size_t end = at + home.size();
    // "/home/ada" must not match the start of "/home/adam".
    if (end < text.size() && is_name_char(text[end])) {
      result.append(text.substr(from, end - from));
    } else {
      result.append(text.substr(from, at - from));
      result += '~';
    }
    from = end;
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace

std::string without_personal_data(std::string_view text, std::string_view home) {
  static const std::regex home_folders(R"((?:/home|/Users|[A-Za-z]:\\Users)[/\\][^/\\\s"'<>]+)");
  static const std::regex documents(R"([^\s"'<>()\[\]{},;]*\.[tT][vV][lL](?![A-Za-z0-9_]))");
  std::string result = std::regex_replace(without_home(text, home), home_folders, "~");
  return std::regex_replace(result, documents, "<document>");
}

void remove_personal_data(nlohmann::json& event, std::string_view home) {
  if (event.is_string()) {
    event = without_personal_data(event.get_ref<const std::string&>(), home);
  } else if (event.is_array()) {
    for (auto& element : event) remove_personal_data(element, home);
  } else if (event.is_object()) {
    nlohmann::json cleaned = nlohmann::json::object();
    for (auto& [key, value] : event.items()) {
      remove_personal_data(value, home);
      cleaned[without_personal_data(key, home)] = std::move(value);
    }
    event = std::move(cleaned);
  }
}

}  // namespace tv
