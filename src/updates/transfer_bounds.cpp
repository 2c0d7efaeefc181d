/*
 * Bounds a transfer by its redirects and its body size; the counts last as long as the object, so
 * each request or body needs its own.
 */
#include "updates/transfer_bounds.h"

#include "updates/download.h"

namespace tv {

Status RedirectBound::follow(std::string_view scheme) {
  if (scheme != "https")
    return Status::failure("the server redirected the request to an address that does not use `https`");
  // With a limit of 5, the fifth redirect finds 4 followed and passes; the sixth finds 5 and
  // fails.
  if (followed_ >= max_redirects)
    return Status::failure("the server redirected the request more than " + std::to_string(max_redirects) + " times");
  ++followed_;
  return success();
}

Status BodyLimit::announced(const std::optional<std::string>& content_length) const {
  if (const auto length = parse_content_length(content_length); length && *length > max_) return too_large();
  return success();
}

Status BodyLimit::take(std::size_t size) {
  // Exactly `max_` bytes still pass, and a refused chunk is not counted.
  if (received_ + size > max_) return too_large();
  received_ += size;
  return success();
}

Status BodyLimit::too_large() const {
  return Status::failure(what_ + " is larger than " + std::to_string(max_) + " bytes");
}

}  // namespace tv
