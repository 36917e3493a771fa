// The wait a Retry-After asks for (see retry_after.h).
#include "retry_after.h"

#include "text.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace harvalo {
namespace {

std::optional<int64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Days from 1970-01-01 to the civil date (Howard Hinnant's days_from_civil).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<int> month(std::string_view name) {
  static const std::array<std::string_view, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (size_t i = 0; i < names.size(); ++i) {
    if (name == names[i]) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// "08:49:37" as seconds of the day.
std::optional<int64_t> timeOfDay(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto h = number(text.substr(0, 2)), m = number(text.substr(3, 2)), s = number(text.substr(6, 2));
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
  return *h * 3600 + *m * 60 + *s;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t from = 0; from < text.size();) {
    from = text.find_first_not_of(' ', from);
    if (from == std::string_view::npos) break;
    size_t end = text.find(' ', from);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(from, end - from));
    from = end;
  }
  return out;
}

std::optional<double> at(int64_t year, std::optional<int> mon, std::optional<int64_t> day, std::optional<int64_t> seconds) {
  if (!mon || !day || !seconds || *day < 1 || *day > 31) return std::nullopt;
  return static_cast<double>(daysFromCivil(year, *mon, *day) * 86400 + *seconds);
}

}  // namespace

std::optional<double> httpDateSeconds(std::string_view date) {
  const std::vector<std::string_view> w = words(trimmedBlanks(date));
  if (w.size() == 6 && w[0].size() == 4 && w[0].back() == ',' && w[5] == "GMT") {
    // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
    const auto year = number(w[3]);
    if (!year || w[3].size() != 4) return std::nullopt;
    return at(*year, month(w[2]), number(w[1]), timeOfDay(w[4]));
  }
  if (w.size() == 4 && w[0].back() == ',' && w[3] == "GMT" && w[1].size() == 9 && w[1][2] == '-' && w[1][6] == '-') {
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT; a two-digit year within 50 years of now, read as
    // the recipients of RFC 9110 read it (here: 70 to 99 the 1900s, else the 2000s).
    const auto yy = number(w[1].substr(7, 2));
    if (!yy) return std::nullopt;
    return at(*yy >= 70 ? 1900 + *yy : 2000 + *yy, month(w[1].substr(3, 3)), number(w[1].substr(0, 2)), timeOfDay(w[2]));
  }
  if (w.size() == 5 && w[0].size() == 3) {
    // asctime: Sun Nov  6 08:49:37 1994
    const auto year = number(w[4]);
    if (!year || w[4].size() != 4) return std::nullopt;
    return at(*year, month(w[1]), number(w[2]), timeOfDay(w[3]));
  }
  return std::nullopt;
}

std::optional<double> retryAfterSeconds(std::string_view value, double nowUnixSeconds) {
  value = trimmedBlanks(value);
  if (value.empty()) return std::nullopt;
  if (const std::optional<int64_t> seconds = number(value)) return static_cast<double>(*seconds);
  const std::optional<double> date = httpDateSeconds(value);
  if (!date) return std::nullopt;
  return *date > nowUnixSeconds ? *date - nowUnixSeconds : 0.0;
}

}  // namespace harvalo
