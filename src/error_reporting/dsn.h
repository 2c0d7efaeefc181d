#pragma once

#include <string>
#include <string_view>

#include "support/expected.h"

namespace tv {

// A client-key address of the error-reporting service:
// "<scheme>://<public key>[:<secret>]@<host>[:<port>][/<path>]/<project>".
struct Dsn {
  std::string text;  // as given
  std::string scheme;
  std::string public_key;
  std::string secret_key;  // empty for the usual public-key form
  std::string host;
  std::string port;  // empty for the scheme's own port
  std::string path;  // between the host and the project, without a final slash; often empty
  std::string project;
};

// Reads a DSN: the scheme "https" or "http", a key, a host and a project number are required.
Expected<Dsn> parse_dsn(std::string_view text);

// Where the service takes envelopes for the DSN's project.
std::string envelope_url(const Dsn& dsn);

// The value of the "X-Sentry-Auth" header that goes with every envelope.
std::string auth_header(const Dsn& dsn, std::string_view client);

}  // namespace tv
