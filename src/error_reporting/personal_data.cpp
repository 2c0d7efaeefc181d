#include "error_reporting/personal_data.h"

#include <QRegularExpression>
#include <QString>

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

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_name_continuation(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

// A path may hold blanks: it runs on until a line ends or a quote or angle bracket closes it.
bool is_in_path(char c) {
  return c != '\n' && c != '\r' && c != '"' && c != '<' && c != '>';
}

// What may stand right before a path that starts at its root.
bool opens_path(char c) {
  return c == ' ' || c == '\t' || c == '\'' || c == '(' || c == '[' || c == '{' || c == '=' || c == ',' || c == ';' ||
         c == ':';
}

// What ends a word in which a relative document path is looked for.
bool ends_word(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '(' ||
         c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == ';';
}

// "/", "~/", "C:\", "file:".
bool is_path_root(std::string_view text, std::size_t at) {
  const auto next = [&](std::size_t offset) { return at + offset < text.size() ? text[at + offset] : '\0'; };
  return text[at] == '/' || (text[at] == '~' && (next(1) == '/' || next(1) == '\\')) ||
         (is_ascii_letter(text[at]) && next(1) == ':' && (next(2) == '\\' || next(2) == '/')) ||
         text.substr(at).starts_with("file:");
}

// Where the next ".tvl" that ends a name begins, from `from` on.
std::size_t find_document_extension(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find('.', from); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (at + 4 > text.size()) return std::string_view::npos;
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    if (lower(text[at + 1]) == 't' && lower(text[at + 2]) == 'v' && lower(text[at + 3]) == 'l' &&
        (at + 4 == text.size() || !is_name_continuation(text[at + 4])))
      return at;
  }
  return std::string_view::npos;
}

// Every document path as "<document>", whole: from its root, blanks included, when it has one;
// else the word that ends in the extension. Scanned by hand, since a pattern that spans blanks
// would make the library's recursive matcher go as deep as the line is long, on a panicking thread.
std::string without_document_paths(std::string_view text) {
  std::string result;
  std::size_t copied = 0;
  for (auto at = find_document_extension(text, 0); at != std::string_view::npos;
       at = find_document_extension(text, copied)) {
    std::size_t run = at;
    while (run > copied && is_in_path(text[run - 1])) --run;
    std::size_t start = at;
    for (std::size_t i = run; i < at; ++i) {
      if (is_path_root(text, i) && (i == run || opens_path(text[i - 1]))) {
        start = i;
        break;
      }
    }
    if (start == at) {
      while (start > copied && !ends_word(text[start - 1])) --start;
    }
    result.append(text.substr(copied, start - copied));
    result += "<document>";
    copied = at + 4;
  }
  result.append(text.substr(copied));
  return result;
}

// Any user's home folder as "~". Matched over the text's bytes read as Latin-1, one code unit a
// byte, so that every byte the pattern does not take comes back unchanged, whatever the encoding.
std::string without_home_folders(const std::string& text) {
  static const QRegularExpression home_folders = [] {
    QRegularExpression pattern(QStringLiteral(R"((?:/home|/Users|[A-Za-z]:\\Users)[/\\][^/\\\s"'<>]+)"));
    pattern.optimize();  // compiled here, once: later matches only read it, from any thread
    return pattern;
  }();
  const QByteArray replaced = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                                  .replace(home_folders, QStringLiteral("~"))
                                  .toLatin1();
  return std::string(replaced.constData(), static_cast<std::size_t>(replaced.size()));
}

}  // namespace

std::string without_personal_data(std::string_view text, std::string_view home) {
  return without_document_paths(without_home_folders(without_home(text, home)));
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
