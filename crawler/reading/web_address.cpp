// Addresses as the URL Standard forms them (see web_address.h).
#include "web_address.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cp932.h"
#include "idna.h"
#include "link_resolution.h"

namespace harvalo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendEscaped(std::string& out, unsigned char b) {
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0xF]);
}

// The percent-encode sets of the standard, for a byte of the text's encoding.
bool inC0ControlSet(unsigned char b) { return b < 0x20 || b > 0x7E; }
bool inQuerySet(unsigned char b) {  // the special-query set
  return inC0ControlSet(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>' || b == '\'';
}
bool inPathSet(unsigned char b) {
  return inC0ControlSet(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>' || b == '?' || b == '`' ||
         b == '{' || b == '}';
}
bool inUserinfoSet(unsigned char b) {
  return inPathSet(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') || b == '|';
}

template <typename InSet>
std::string percentEncoded(std::string_view bytes, InSet inSet) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (inSet(b)) appendEscaped(out, b);
    else out.push_back(c);
  }
  return out;
}

bool isForbiddenInDomain(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b <= 0x20 || b == 0x7F) return true;
  for (char f : std::string_view("#%/:<>?@[\\]^|")) {
    if (c == f) return true;
  }
  return false;
}

// The standard's IPv4 number parser: decimal, "0x" hexadecimal or "0" octal; nothing when it is none.
std::optional<uint64_t> ipv4Number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : part) {
    const int digit = hexValue(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // past every address stays past
  }
  return value;
}

std::vector<std::string_view> dotParts(std::string_view host) {
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t dot = host.find('.', from);
    parts.push_back(host.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
    if (dot == std::string_view::npos) return parts;
    from = dot + 1;
  }
}

// The standard's "ends in a number": such a host is an IPv4 address or none.
bool endsInANumber(std::string_view host) {
  std::vector<std::string_view> parts = dotParts(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4Number(last).has_value();
}

std::optional<std::string> ipv4Address(std::string_view host) {
  std::vector<std::string_view> parts = dotParts(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    const std::optional<uint64_t> n = ipv4Number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The host as the standard parses it for http and https.
std::optional<std::string> asciiHost(std::u16string_view host) {
  if (host.empty()) return std::nullopt;
  if (host.front() == u'[') {
    std::string ip6;
    for (char16_t c : host) {
      if (c >= 0x80) return std::nullopt;
      ip6.push_back(static_cast<char>(c));
    }
    return ip6.back() == ']' ? std::optional<std::string>(ip6) : std::nullopt;
  }
  const std::u16string decoded = fromUtf8(percentDecoded(toUtf8(host)));
  bool ascii = true;
  for (char16_t c : decoded) ascii = ascii && c < 0x80;
  std::string domain;
  if (ascii) {
    for (char16_t c : decoded) domain.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c));
  } else {
    std::optional<std::string> mapped = domainToAscii(decoded);
    if (!mapped) return std::nullopt;
    domain = std::move(*mapped);
  }
  if (domain.empty()) return std::nullopt;
  for (char c : domain) {
    if (isForbiddenInDomain(c)) return std::nullopt;
  }
  if (endsInANumber(domain)) return ipv4Address(domain);
  return domain;
}

}  // namespace

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<std::string> formAddress(std::u16string_view absolute, TextEncoding queryEncoding) {
  const size_t schemeEnd = absolute.find(u"://");
  if (schemeEnd == std::u16string_view::npos) return std::nullopt;
  const std::u16string_view scheme = absolute.substr(0, schemeEnd);
  if (scheme != u"http" && scheme != u"https") return std::nullopt;
  std::u16string_view rest = absolute.substr(schemeEnd + 3);
  const size_t authorityEnd = rest.find_first_of(u"/?");
  const std::u16string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::u16string_view::npos ? std::u16string_view() : rest.substr(authorityEnd);
  const size_t question = rest.find(u'?');
  const std::u16string_view path = rest.substr(0, question);
  const std::optional<std::u16string_view> query =
      question == std::u16string_view::npos ? std::nullopt : std::optional<std::u16string_view>(rest.substr(question + 1));

  std::string out(scheme.begin(), scheme.end());
  out += "://";
  std::u16string_view hostAndPort = authority;
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) {
    // The user's name and password, each encoded.
    const std::u16string_view userinfo = authority.substr(0, at);
    const size_t split = userinfo.find(u':');
    out += percentEncoded(toUtf8(userinfo.substr(0, split)), inUserinfoSet);
    if (split != std::u16string_view::npos) out += ":" + percentEncoded(toUtf8(userinfo.substr(split + 1)), inUserinfoSet);
    out += "@";
    hostAndPort = authority.substr(at + 1);
  }
  std::u16string_view host = hostAndPort, port;
  const size_t colon = hostAndPort.rfind(u':');
  if (colon != std::u16string_view::npos && hostAndPort.find(u']', colon) == std::u16string_view::npos) {
    host = hostAndPort.substr(0, colon);
    port = hostAndPort.substr(colon + 1);
  }
  const std::optional<std::string> ascii = asciiHost(host);
  if (!ascii) return std::nullopt;
  out += *ascii;
  if (!port.empty()) {
    for (char16_t c : port) {
      if (c < u'0' || c > u'9') return std::nullopt;
    }
    if (port.size() > 5 || std::stol(toUtf8(port)) > 65535) return std::nullopt;
    out += ":" + toUtf8(port);
  }
  out += path.empty() ? std::string("/") : percentEncoded(toUtf8(path), inPathSet);
  if (query) out += "?" + percentEncoded(encodeForUrl(*query, queryEncoding), inQuerySet);
  return out;
}

std::optional<std::string> formGivenAddress(std::u16string_view address) {
  const std::optional<std::u16string> absolute = resolveLink(address, address);
  if (!absolute) return std::nullopt;
  return formAddress(*absolute, TextEncoding::kUtf8);
}

std::string askedPageAddress(std::u16string_view address, bool todaysWeb) {
  if (todaysWeb) {
    if (std::optional<std::string> formed = formGivenAddress(address)) return *formed;
  }
  return toCp932(address);
}

std::string markedAddress(std::string_view asked) {
  const std::string_view address = asked.substr(0, asked.find('#'));
  std::string kept(address);
  // The authority runs from after "//" to the path, the query or the end; a user name and a
  // password end at its last "@".
  const size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) {
    const size_t from = scheme + 3;
    const size_t end = std::min(address.find_first_of("/?\\", from), address.size());
    const size_t at = address.substr(from, end - from).rfind('@');
    if (at != std::string_view::npos) kept = std::string(address.substr(0, from)) + std::string(address.substr(from + at + 1));
  }
  return percentEncoded(kept, [](unsigned char b) { return inC0ControlSet(b) || b == ' '; });
}

std::string comparedForm(std::string_view address) {
  std::string out(address);
  for (size_t i = 0; i + 2 < out.size(); ++i) {
    if (out[i] != '%' || hexValue(out[i + 1]) < 0 || hexValue(out[i + 2]) < 0) continue;
    for (size_t k = i + 1; k <= i + 2; ++k) {
      if (out[k] >= 'a' && out[k] <= 'f') out[k] = static_cast<char>(out[k] - 'a' + 'A');
    }
    i += 2;
  }
  return out;
}

}  // namespace harvalo
