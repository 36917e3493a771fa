// A server's robots.txt (see robots_rules.h).
#include "robots_rules.h"

#include "text.h"

#include <algorithm>

namespace harvalo {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void appendEscaped(std::string& out, unsigned char c) {
  static const char* digits = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(digits[c >> 4]);
  out.push_back(digits[c & 15]);
}

// Whether `pattern` ("*" any run, "$" at its end the end) matches the start of `path`, or all of it.
bool matches(std::string_view pattern, std::string_view path) {
  const bool anchored = !pattern.empty() && pattern.back() == '$';
  if (anchored) pattern.remove_suffix(1);
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t star = pattern.find('*', from);
    parts.push_back(pattern.substr(from, star == std::string_view::npos ? std::string_view::npos : star - from));
    if (star == std::string_view::npos) break;
    from = star + 1;
  }
  if (parts.size() == 1) return anchored ? path == parts[0] : path.substr(0, parts[0].size()) == parts[0];
  if (path.substr(0, parts[0].size()) != parts[0]) return false;
  size_t at = parts[0].size();
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    const size_t found = path.find(parts[i], at);
    if (found == std::string_view::npos) return false;
    at = found + parts[i].size();
  }
  const std::string_view last = parts.back();
  if (!anchored) return path.find(last, at) != std::string_view::npos;
  return path.size() >= at + last.size() && path.substr(path.size() - last.size()) == last;
}

// A number of seconds ("10", "0.5"), with "." as the decimal point whatever the locale.
std::optional<double> secondsOf(std::string_view text) {
  double value = 0, scale = 0;
  bool digits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else if (c == '.' && scale == 0) {
      scale = 0.1;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return value;
}

// The agent a user-agent line names, as it is compared: its name before any "/" or blank, in small
// letters ("Harvalo/1.0" is "harvalo").
std::string agentOf(std::string_view value) {
  return lowered(value.substr(0, value.find_first_of("/ \t")));
}

}  // namespace

std::string robotsForm(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
      const auto value = static_cast<unsigned char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
      if (isUnreserved(value)) {
        out.push_back(static_cast<char>(value));
      } else {
        appendEscaped(out, value);
      }
      i += 2;
    } else if (c >= 0x80 || c <= 0x20 || c == 0x7F || c == '%') {  // a "%" that starts no escape is one
      appendEscaped(out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

RobotsRules RobotsRules::allowingNothing() {
  RobotsRules rules;
  rules.nothing_ = true;
  return rules;
}

RobotsRules RobotsRules::fromAnswer(long status, std::string_view body, std::string_view agent) {
  if (status >= 300 && status <= 499) return allowingAll();  // no robots.txt: no rules
  if (status < 200 || status > 299) return allowingNothing();  // unreachable or a server error
  body = body.substr(0, kMostBytes);
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);

  struct Group {
    std::vector<std::string> agents;
    std::vector<Rule> rules;
    std::optional<double> crawlDelay;
  };
  std::vector<Group> groups;
  bool agentLines = false;  // the last record read was a user-agent line
  for (size_t from = 0; from < body.size();) {
    size_t end = body.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(from, end - from);
    from = end + (end < body.size() && body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? 2 : 1);
    line = line.substr(0, line.find('#'));
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = lowered(trimmedBlanks(line.substr(0, colon)));
    const std::string_view value = trimmedBlanks(line.substr(colon + 1));
    if (key == "user-agent") {
      if (!agentLines || groups.empty()) groups.emplace_back();
      groups.back().agents.push_back(agentOf(value));
      agentLines = true;
    } else if (key == "allow" || key == "disallow" || key == "crawl-delay") {
      agentLines = false;
      if (groups.empty()) continue;  // a rule before any agent belongs to none
      if (key == "crawl-delay") {
        const std::optional<double> seconds = secondsOf(value);
        if (seconds && !groups.back().crawlDelay) groups.back().crawlDelay = seconds;
      } else if (!value.empty()) {  // an empty Disallow forbids nothing
        groups.back().rules.push_back({robotsForm(value), key == "allow"});
      }
    }
  }
  // The groups for this agent, else those for every agent, taken together.
  RobotsRules chosen;
  const std::string name = lowered(agent);
  for (const char* wanted : {name.c_str(), "*"}) {
    for (const Group& g : groups) {
      if (std::find(g.agents.begin(), g.agents.end(), wanted) == g.agents.end()) continue;
      chosen.rules_.insert(chosen.rules_.end(), g.rules.begin(), g.rules.end());
      if (!chosen.crawlDelay_) chosen.crawlDelay_ = g.crawlDelay;
      chosen.nothing_ = false;
    }
    if (std::any_of(groups.begin(), groups.end(), [&](const Group& g) {
          return std::find(g.agents.begin(), g.agents.end(), wanted) != g.agents.end();
        })) {
      break;
    }
  }
  return chosen;
}

bool RobotsRules::allows(std::string_view pathAndQuery) const {
  const std::string path = robotsForm(pathAndQuery.empty() ? std::string_view("/") : pathAndQuery);
  if (path == "/robots.txt") return true;
  if (nothing_) return false;
  // The longest pattern that matches decides; of two as long, the Allow.
  std::optional<std::pair<size_t, bool>> decisive;
  for (const Rule& rule : rules_) {
    if (!matches(rule.pattern, path)) continue;
    const size_t length = rule.pattern.size();
    if (!decisive || length > decisive->first || (length == decisive->first && rule.allow)) {
      decisive = std::make_pair(length, rule.allow);
    }
  }
  return !decisive || decisive->second;
}

}  // namespace harvalo
