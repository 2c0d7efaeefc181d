#pragma once

#include <string>

namespace tv {

// The Content-Security-Policy of the program's page: scripts, styles, fonts, images and
// connections from the page's own origin only, workers from blobs, and as the one further address
// the origin of the interface's error-report endpoint, when the build names one.
std::string page_content_security_policy(const std::string& error_report_endpoint);

// The origin of an http or https address, as a policy names it; empty for any other text.
std::string web_origin(const std::string& address);

}  // namespace tv
