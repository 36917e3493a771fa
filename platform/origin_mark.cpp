// The origin marks of a downloaded file (see origin_mark.h): what is the same on every platform.
#include "origin_mark.h"

#include <cstring>

namespace harvalo {

void writeOriginAttributes(const std::string& path, const std::string& address, const std::string& referrer,
                           SetAttribute set) {
  // Each attribute on its own: a file system that takes the one takes the other, and one that
  // refuses them (no user attributes, no room for them) leaves the file as it is.
  (void)set(path.c_str(), "user.xdg.origin.url", address.data(), address.size(), 0);
  if (!referrer.empty()) (void)set(path.c_str(), "user.xdg.referrer.url", referrer.data(), referrer.size(), 0);
}

std::string zoneIdentifierText(const std::string& address, const std::string& referrer) {
  std::string text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  if (!referrer.empty()) text += "ReferrerUrl=" + referrer + "\r\n";
  text += "HostUrl=" + address + "\r\n";
  return text;
}

}  // namespace harvalo
