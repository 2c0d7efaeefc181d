#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/expected.h"

namespace tv {

// One request follows at most this many redirects.
inline constexpr int max_redirects = 5;

// The redirects one request has followed: each may lead only to an `https` address, and one past
// `max_redirects` ends the request.
class RedirectBound {
 public:
  // Counts a redirect to an address of `scheme` as followed, or says why it may not be.
  Status follow(std::string_view scheme);

 private:
  int followed_ = 0;
};

// A body held to `max` bytes: by its Content-Length when one is given and readable, and by the
// bytes received in any case, before a chunk that would pass the limit is kept.
class BodyLimit {
 public:
  // `what` names the body in the failure: "the manifest".
  BodyLimit(std::string what, std::size_t max) : what_(std::move(what)), max_(max) {}

  Status announced(const std::optional<std::string>& content_length) const;
  // Counts a chunk of `size` bytes as received, unless the body would then pass the limit.
  Status take(std::size_t size);

 private:
  Status too_large() const;

  std::string what_;
  std::size_t max_;
  std::size_t received_ = 0;
};

}  // namespace tv
