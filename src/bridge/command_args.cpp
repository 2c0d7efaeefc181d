/*
 * Reads single arguments of a command request as typed values, or gives a rejection naming the
 * key, the command and the reason. The readers get the raw JSON value through one lookup, which
 * settles bytes payloads and missing keys, and then check its type and, for numbers, its range.
 * Nothing is converted between types: 1 is not true, and 5 is not text. Optional readers take null
 * as absent, while the typed required ones reject it. Failures are returned, not thrown, so each
 * result must be tested before its value is used.
 */
#include "bridge/command_args.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace tv {

namespace {

// Floats are written as the shortest text that reads back the same, never with an exponent,
// and always with a decimal point: 5.0, 100.0, 1.5.
std::string float_text(double value) {
  // Without an exponent the largest double takes 309 digits and the smallest, 5e-324, takes 326
  // characters, so 400 hold any value with its sign.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // A whole number comes out as "5" and becomes "5.0"; infinities and NaN have no point either,
  // but stay as they are.
  if (text.find('.') == std::string::npos && text.find("inf") == std::string::npos &&
      text.find("nan") == std::string::npos)
    text += ".0";
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned, because with a signed char the UTF-8 bytes from 0x80 up would be negative,
  // pass the test for below 0x20 and be escaped. As it is, they are copied unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string invalid_type(const nlohmann::json& value, const char* expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + expected;
}

std::string rejection(const CommandRequest& request, const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + request.name + "`: " + reason;
}

// The argument's value, or the rejection for a bytes payload or a missing key; nullptr means absent
// and allowed.
Expected<const nlohmann::json*> lookup(const CommandRequest& request, const std::string& key, bool required) {
  using Result = Expected<const nlohmann::json*>;
  // Checked before the key is sought, so a bytes payload is rejected even for an optional
  // argument.
  if (request.bytes_payload)
    return Result::failure(rejection(
        request, key,
        "command " + request.name + " expected a value for key " + key + " but the IPC call used a bytes payload"));
  // Arguments that are not a JSON object count as having no keys: a required key is then missing,
  // an optional one absent.
  if (request.args.is_object()) {
    const auto found = request.args.find(key);
    // Points into the request, without a copy, so the request must outlive its use. A key holding
    // null counts as found; the caller decides what null means.
    if (found != request.args.end()) return &*found;
  }
  if (required)
    return Result::failure(rejection(request, key, "command " + request.name + " missing required key " + key));
  return static_cast<const nlohmann::json*>(nullptr);
}

}  // namespace

// Scalars are shown with their value, but arrays and objects only by kind, so a large argument
// does not swell the message.
std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // Kept apart from the signed case, since values above the int64 maximum would come out
    // negative there.
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + quoted(value.get<std::string>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

Expected<std::string> read_text(const CommandRequest& request, const std::string& key) {
  auto found = lookup(request, key, true);
  if (!found) return Expected<std::string>::failure(found.error());
  const nlohmann::json& value = *found.value();
  // Null is rejected here too, with "invalid type: null, expected a string".
  if (!value.is_string())
    return Expected<std::string>::failure(rejection(request, key, invalid_type(value, "a string")));
  return value.get<std::string>();
}

Expected<std::string> read_path(const CommandRequest& request, const std::string& key) {
  auto text = read_text(request, key);
  // A std::string can hold a NUL, but C file functions stop at it: "a\0b" would open "a". The
  // message shows the character as \0.
  if (text && text.value().find('\0') != std::string::npos)
    return Expected<std::string>::failure(
        rejection(request, key, "the path " + (quoted)(text.value()) + " holds a NUL character"));
  return text;
}

Expected<std::optional<std::string>> read_optional_text(const CommandRequest& request, const std::string& key) {
  using Result = Expected<std::optional<std::string>>;
  auto found = lookup(request, key, false);
  if (!found) return Result::failure(found.error());
  const nlohmann::json* value = found.value();
  // A missing key and a null both give an empty optional; an empty string is still a value.
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return Result::failure(rejection(request, key, invalid_type(*value, "a string")));
  return std::optional<std::string>(value->get<std::string>());
}

Expected<std::vector<std::uint8_t>> read_byte_list(const CommandRequest& request, const std::string& key) {
  using Result = Expected<std::vector<std::uint8_t>>;
  auto found = lookup(request, key, true);
  if (!found) return Result::failure(found.error());
  const nlohmann::json& value = *found.value();
  if (!value.is_array()) return Result::failure(rejection(request, key, invalid_type(value, "a sequence")));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const auto& element : value) {
    if (element.is_number_unsigned() || element.is_number_integer()) {
      // Each number is compared in the type it is stored in, so a huge unsigned value is not
      // narrowed before the test. 255 passes; 256 and -1 are out of range, and 3.0, being a float,
      // is rejected as a wrong type below.
      const bool in_range = element.is_number_unsigned()
                                ? element.get<std::uint64_t>() <= 255
                                : element.get<std::int64_t>() >= 0 && element.get<std::int64_t>() <= 255;
      // One bad element rejects the whole list; the bytes gathered so far are dropped.
      if (!in_range)
        return Result::failure(
            rejection(request, key, "invalid value: " + describe_json_value(element) + ", expected u8"));
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
    } else {
      return Result::failure(rejection(request, key, invalid_type(element, "u8")));
    }
  }
  return bytes;
}

Expected<std::uint32_t> read_u32(const CommandRequest& request, const std::string& key) {
  using Result = Expected<std::uint32_t>;
  auto found = lookup(request, key, true);
  if (!found) return Result::failure(found.error());
  const nlohmann::json& value = *found.value();
  // True for signed and unsigned integers alike, but not for floats: 1.0 is rejected even though
  // it is whole.
  if (!value.is_number_integer()) return Result::failure(rejection(request, key, invalid_type(value, "u32")));
  constexpr auto most = std::numeric_limits<std::uint32_t>::max();
  // 4294967295 passes; 4294967296 and -1 do not.
  const bool in_range = value.is_number_unsigned()
                            ? value.get<std::uint64_t>() <= most
                            : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= std::int64_t{most};
  if (!in_range)
    return Result::failure(rejection(request, key, "invalid value: " + describe_json_value(value) + ", expected u32"));
  // The value is known to lie between 0 and the maximum by now, so neither conversion changes it.
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

Expected<std::optional<bool>> read_optional_bool(const CommandRequest& request, const std::string& key) {
  using Result = Expected<std::optional<bool>>;
  auto found = lookup(request, key, false);
  if (!found) return Result::failure(found.error());
  const nlohmann::json* value = found.value();
  // The caller can tell three states apart: not given, true and false.
  if (value == nullptr || value->is_null()) return std::optional<bool>{};
  if (!value->is_boolean()) return Result::failure(rejection(request, key, invalid_type(*value, "a boolean")));
  return std::optional<bool>(value->get<bool>());
}

Expected<nlohmann::json> read_value(const CommandRequest& request, const std::string& key) {
  auto found = lookup(request, key, true);
  if (!found) return Expected<nlohmann::json>::failure(found.error());
  // Copied out of the request, so the result may outlive it. Any JSON type is accepted, null
  // included; only a missing key or a bytes payload fails.
  return *found.value();
}

}  // namespace tv
