#pragma once

#include <string>
#include <string_view>

#include "support/expected.h"

namespace tv {

// An RFC 3339 date and time as written: the fraction's digits and the UTC offset are kept.
struct ReleaseDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The fraction of the second, at most nine digits (nanoseconds); empty when none was written.
  std::string fraction;
  // East of UTC, in seconds.
  int offset_seconds = 0;
};

// Reads "2025-06-01T14:05:07.250+02:00" or "…Z"; fails with the reason otherwise.
Expected<ReleaseDate> parse_release_date(std::string_view text);

// "2025-06-01 14:05:07.25 +02:00:00": hour without a leading zero, the fraction without trailing
// zeros but at least one digit, the offset as ±HH:MM:SS.
std::string release_date_text(const ReleaseDate& date);

}  // namespace tv
