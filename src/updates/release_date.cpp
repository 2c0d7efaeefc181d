/*
 * Reads a date and time text strictly from left to right and writes it back in another layout. A
 * shared position moves through the text: read_digits and expect advance it only when they
 * succeed, and the parser stops with a reason at the first mismatch. Time and offset are kept as
 * written, with no conversion to UTC, so the written form shows the same local time.
 */
#include "updates/release_date.h"

#include <cstdio>
#include <cstdlib>

namespace tv {

namespace {

// Reads exactly `count` digits at `at`, or fails.
bool read_digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  // The length is checked first, so the loop stays inside the text. On failure the position is
  // unchanged, but the value may already be altered.
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

// Takes one character if it is among the choices, as with "Tt" for either case. The end of the
// text is a failure, not an overrun.
bool expect(std::string_view text, std::size_t& at, std::string_view choices) {
  if (at >= text.size() || choices.find(text[at]) == std::string_view::npos) return false;
  ++at;
  return true;
}

// The month must be 1 to 12, as it indexes the table. 2024 and 2000 are leap years, 1900 is not,
// being divisible by 100 but not by 400.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

Expected<ReleaseDate> invalid(const char* what) {
  return Expected<ReleaseDate>::failure(what);
}

}  // namespace

Expected<ReleaseDate> parse_release_date(std::string_view text) {
  ReleaseDate date;
  std::size_t at = 0;
  if (!read_digits(text, at, 4, date.year) || !expect(text, at, "-") || !read_digits(text, at, 2, date.month) ||
      !expect(text, at, "-") || !read_digits(text, at, 2, date.day))
    return invalid("the date is not year-month-day");
  // Must come before the day's check, which looks the month up in a table.
  if (date.month < 1 || date.month > 12) return invalid("the month is out of range");
  if (date.day < 1 || date.day > days_in_month(date.year, date.month)) return invalid("the day is out of range");
  if (!expect(text, at, "Tt")) return invalid("a 'T' must separate the date and the time");
  if (!read_digits(text, at, 2, date.hour) || !expect(text, at, ":") || !read_digits(text, at, 2, date.minute) ||
      !expect(text, at, ":") || !read_digits(text, at, 2, date.second))
    return invalid("the time is not hour:minute:second");
  // A second of 60, as in a leap second, is refused.
  if (date.hour > 23 || date.minute > 59 || date.second > 59) return invalid("the time is out of range");
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A dot promises digits, so "07.Z" fails, while a time without a dot leaves the fraction
    // empty.
    if (at == start) return invalid("the fraction of the second has no digits");
    // Beyond nanoseconds the digits are cut off.
    date.fraction = std::string(text.substr(start, std::min<std::size_t>(at - start, 9)));
  }
  if (expect(text, at, "Zz")) {
    date.offset_seconds = 0;
  } else {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return invalid("the UTC offset is missing");
    // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800. "-00:00" gives 0 and is later written with a
    // plus.
    const int sign = text[at++] == '-' ? -1 : 1;
    int hours = 0;
    int minutes = 0;
    if (!read_digits(text, at, 2, hours) || !expect(text, at, ":") || !read_digits(text, at, 2, minutes))
      return invalid("the UTC offset is not hours:minutes");
    if (hours > 23 || minutes > 59) return invalid("the UTC offset is out of range");
    date.offset_seconds = sign * (hours * 3600 + minutes * 60);
  }
  // The whole text must be used up; even a trailing space fails.
  if (at != text.size()) return invalid("unexpected characters after the UTC offset");
  return date;
}

std::string release_date_text(const ReleaseDate& date) {
  // "250" becomes "25" and "000" becomes "0", because the loop keeps the last digit left.
  std::string_view fraction = date.fraction.empty() ? std::string_view("0") : std::string_view(date.fraction);
  while (fraction.size() > 1 && fraction.back() == '0') fraction.remove_suffix(1);
  // The sign is printed on its own, so the parts are taken from the absolute value: 19800 gives
  // 05, 30 and 00.
  const int offset = std::abs(date.offset_seconds);
  char text[96];
  // The fraction is a view without a terminator, so its length is passed along with it.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %d:%02d:%02d.%.*s %c%02d:%02d:%02d", date.year, date.month, date.day,
                date.hour, date.minute, date.second, static_cast<int>(fraction.size()), fraction.data(),
                date.offset_seconds < 0 ? '-' : '+', offset / 3600, offset / 60 % 60, offset % 60);
  return text;
}

}  // namespace tv
