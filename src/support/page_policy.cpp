#include "support/page_policy.h"

#include <QString>
#include <QUrl>

#include <cctype>
#include <string_view>

namespace tv {

std::string web_origin(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != "http" && url.scheme() != "https")) return {};
  const std::string origin =
      url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
          .toString(QUrl::FullyEncoded)
          .toStdString();
  // A policy is a list of words: an origin is taken only in the characters an origin is made of.
  for (const char c : origin)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view(":/.-[]").find(c) == std::string_view::npos)
      return {};
  return origin;
}

std::string page_content_security_policy(const std::string& error_report_endpoint) {
  std::string connect = "'self'";
  if (const std::string origin = web_origin(error_report_endpoint); !origin.empty()) connect += " " + origin;
  // The item checkers are compiled as the page runs ('unsafe-eval'); the script that fetches a
  // document's text runs as a worker made from a blob; styles come from the page's own files and
  // its components' style elements.
  return "default-src 'none'; script-src 'self' 'unsafe-eval'; worker-src blob:; style-src 'self' 'unsafe-inline'; "
         "font-src 'self'; img-src 'self' data: blob:; connect-src " +
         connect + "; form-action 'none'; base-uri 'none'";
}

}  // namespace tv
