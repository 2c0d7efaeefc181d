#include "support/page_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace tv {
namespace {

using Sources = std::set<std::string>;

// The policy's directives, each with the sources it allows.
std::map<std::string, Sources> directives_of(const std::string& policy) {
  std::map<std::string, Sources> directives;
  std::stringstream parts(policy);
  for (std::string part; std::getline(parts, part, ';');) {
    std::stringstream words(part);
    std::string name;
    words >> name;
    Sources sources;
    for (std::string word; words >> word;) sources.insert(word);
    EXPECT_TRUE(directives.emplace(name, sources).second) << name << " stands twice";
  }
  return directives;
}

// Every way a page could reach another address is named, and each allows the page's own origin
// at most: a directive opened to another address, or one left out (which falls back to
// default-src), shows here.
TEST(PagePolicy, AllowsThePagesOwnOriginAndTheReportEndpointsOriginForConnectionsAlone) {
  const std::map<std::string, Sources> without_endpoint = {
      {"default-src", {"'none'"}}, {"script-src", {"'self'", "'unsafe-eval'"}},
      {"worker-src", {"blob:"}},   {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'"}},    {"img-src", {"'self'", "data:", "blob:"}},
      {"connect-src", {"'self'"}}, {"form-action", {"'none'"}},
      {"base-uri", {"'none'"}},
  };
  const struct {
    const char* endpoint;
    Sources connect;
  } rows[] = {
      {"", {"'self'"}},
      {"https://key@ingest.example.org/42", {"'self'", "https://ingest.example.org"}},
      {"http://127.0.0.1:9/1", {"'self'", "http://127.0.0.1:9"}},
      // A text that would add words of its own to the policy names no origin.
      {"https://ingest.example.org; script-src *", {"'self'"}},
      {"ftp://ingest.example.org/1", {"'self'"}},
  };
  for (const auto& row : rows) {
    auto expected = without_endpoint;
    expected["connect-src"] = row.connect;
    EXPECT_EQ(directives_of(page_content_security_policy(row.endpoint)), expected) << row.endpoint;
  }
}

}  // namespace
}  // namespace tv
