// Addresses on the wire (see http_address.h).
#include "http_address.h"

namespace harvalo {

std::string wireAddress(const std::string& address) {
  static const char* hex = "0123456789ABCDEF";
  std::string wire;
  wire.reserve(address.size());
  for (char byte : address) {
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
      input.replace(0, input == "/.." ? 3 : 4, "/");
      const size_t last = output.rfind('/');
      output.resize(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return query == std::string::npos ? output : output + pathAndQuery.substr(query);
}

}  // namespace harvalo
