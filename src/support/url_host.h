#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// A URL's host by the WHATWG URL rules: an IPv6 address in brackets, an opaque host for a URL of
// no special scheme, else a domain, percent-decoded, made ASCII and lowercase, or an IPv4
// address when it ends in a number; each in its serialised form. Fails for a host those rules
// refuse.
std::optional<std::string> parse_url_host(std::string_view input, bool special);

}  // namespace tv
