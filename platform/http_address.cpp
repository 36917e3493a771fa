// Addresses on the wire (see http_address.h).
#include "http_address.h"

#include <algorithm>
#include <cctype>

namespace harvalo {

// Escapes blanks, control characters and all bytes from 0x7F up, byte by byte: "é" in UTF-8 (C3
// A9) becomes "%C3%A9". A "%" passes unchanged, so parts already escaped are not escaped twice.
std::string wireAddress(const std::string& address) {
  static const char* hex = "0123456789ABCDEF";
  std::string wire;
  wire.reserve(address.size());
  for (char byte : address) {
    // Where char is signed, bytes from 0x80 up are negative and would index outside the table.
    const auto c = static_cast<unsigned char>(byte);
    if (c <= 0x20 || c >= 0x7F) {
      wire += '%';
      wire += hex[c >> 4];
      wire += hex[c & 15];
    } else {
      wire += byte;
    }
  }
  return wire;
}

namespace {
std::string smallLetters(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

// Resolves a redirect's `location` against the address it came from. The result is empty when
// `location` names a scheme other than http or https, or when `from` has no "://".
std::string redirectTarget(const std::string& from, const std::string& location) {
  const size_t colon = location.find(':');
  const size_t first = location.find_first_of("/?#");
  // A colon marks a scheme only when it comes before any "/", "?" or "#"; in "a/b:c" it belongs to
  // the path.
  if (colon != std::string::npos && (first == std::string::npos || colon < first)) {  // an absolute address
    const std::string scheme = smallLetters(location.substr(0, colon));
    return scheme == "http" || scheme == "https" ? location : std::string();
  }
  const size_t schemeEnd = from.find("://");
  if (schemeEnd == std::string::npos) return {};
  const std::string scheme = smallLetters(from.substr(0, schemeEnd));
  if (location.rfind("//", 0) == 0) return scheme + ":" + location;
  const size_t authorityEnd = std::min(from.find_first_of("/?#", schemeEnd + 3), from.size());
  const std::string origin = scheme + from.substr(schemeEnd, authorityEnd - schemeEnd);
  if (!location.empty() && location[0] == '/') return origin + location;
  std::string path = from.substr(authorityEnd);
  path = path.substr(0, path.find('#'));
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  const std::string folder = path.substr(0, path.find_last_of('/', path.find('?')) + 1);
  return origin + folder + location;
}

std::string serverOf(const std::string& address) {
  const size_t colon = address.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = address.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t start = colon + 3;
  const size_t end = address.find_first_of("/?#", start);
  std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t closing = authority.rfind(']');
  const size_t port = authority.rfind(':');
  // The colons inside a bracketed IPv6 address are no port mark: in "[::1]" the last colon comes
  // before the "]", so the default port is added.
  if (port == std::string::npos || (closing != std::string::npos && port < closing)) {
    authority += scheme == "https" ? ":443" : ":80";
  }
  // An address without a host holds only ":80" or the like by now, and gives an empty string.
  return authority.empty() || authority[0] == ':' ? std::string() : authority;
}

// Only the path is worked on; the query is put back untouched. "/a/b/../c?x=../y" gives
// "/a/c?x=../y".
std::string withoutDotSegments(const std::string& pathAndQuery) {
  const size_t query = pathAndQuery.find('?');
  std::string input = pathAndQuery.substr(0, query);
  std::string output;
  // The steps of removing dot segments from a path, one at a time.
  while (!input.empty()) {
    if (input.rfind("../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind("./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind("/./", 0) == 0) {
      input.replace(0, 3, "/");
    } else if (input == "/.") {
      input = "/";
    } else if (input.rfind("/../", 0) == 0 || input == "/..") {
      // The "/" left behind starts the next segment, while the last segment already in `output` is
      // dropped together with its slash. With nothing there, the step up has no effect.
      input.replace(0, input == "/.." ? 3 : 4, "/");
      const size_t last = output.rfind('/');
      output.resize(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // A segment moves over with its leading slash, so the search for the next slash starts
      // behind that one.
      const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return query == std::string::npos ? output : output + pathAndQuery.substr(query);
}

}  // namespace harvalo
