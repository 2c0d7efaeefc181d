#include "error_reporting/dsn.h"

#include <algorithm>

namespace tv {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Expected<Dsn> parse_dsn(std::string_view text) {
  using Result = Expected<Dsn>;
  const auto fail = [&](std::string_view why) {
    return Result::failure("the error-report endpoint \"" + std::string(text) +
                           "\" cannot be used: " + std::string(why));
  };
  Dsn dsn;
  dsn.text = std::string(text);
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return fail("it has no scheme");
  dsn.scheme = std::string(text.substr(0, scheme_end));
  if (dsn.scheme != "https" && dsn.scheme != "http") return fail("its scheme is neither https nor http");
  std::string_view rest = text.substr(scheme_end + 3);
  if (rest.find_first_of("?#") != std::string_view::npos) return fail("it has a query or a fragment");

  const auto at = rest.find('@');
  const auto first_slash = rest.find('/');
  if (at == std::string_view::npos || (first_slash != std::string_view::npos && at > first_slash))
    return fail("it names no key");
  const std::string_view keys = rest.substr(0, at);
  const auto colon = keys.find(':');
  dsn.public_key = std::string(keys.substr(0, colon));
  if (colon != std::string_view::npos) dsn.secret_key = std::string(keys.substr(colon + 1));
  if (dsn.public_key.empty()) return fail("its key is empty");
  rest = rest.substr(at + 1);

  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("it names no project");
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = rest.substr(slash);
  if (const auto port = authority.rfind(':'); port != std::string_view::npos && authority.back() != ']') {
    dsn.port = std::string(authority.substr(port + 1));
    authority = authority.substr(0, port);
    if (!all_digits(dsn.port)) return fail("its port is not a number");
  }
  dsn.host = std::string(authority);
  if (dsn.host.empty()) return fail("it names no host");

  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto last = path.rfind('/');
  dsn.project = std::string(path.substr(last + 1));
  dsn.path = std::string(path.substr(0, last));
  if (!all_digits(dsn.project)) return fail("its project is not a number");
  return dsn;
}

std::string envelope_url(const Dsn& dsn) {
  return dsn.scheme + "://" + dsn.host + (dsn.port.empty() ? "" : ":" + dsn.port) + dsn.path + "/api/" + dsn.project +
         "/envelope/";
}

std::string auth_header(const Dsn& dsn, std::string_view client) {
  std::string header =
      "Sentry sentry_version=7, sentry_client=" + std::string(client) + ", sentry_key=" + dsn.public_key;
  if (!dsn.secret_key.empty()) header += ", sentry_secret=" + dsn.secret_key;
  return header;
}

}  // namespace tv
