// The origin marks that browsers write on a downloaded file, written the same way on the files the
// crawler keeps, so that the desktop, the file's properties and the system's own protections know
// where a file came from.
//
// - Linux: the extended attributes "user.xdg.origin.url" (the file's address) and
//   "user.xdg.referrer.url" (the page that linked it), as freedesktop.org's common extended
//   attributes name them and curl's --xattr, Chromium and wget write them; `getfattr -d FILE`
//   reads them. A file system without user attributes (FAT, many network shares, tmpfs before
//   Linux 6.6) refuses them, and the file goes without.
// - Windows: the file's zone information, the "Zone.Identifier" stream that says the file comes
//   from the internet ("ZoneId=3", with "ReferrerUrl" and "HostUrl"), written through the system's
//   attachment services (IAttachmentExecute), which keep the user's policy on zone information;
//   written directly only where that service is missing, and only on a volume that keeps named
//   streams (NTFS).
//
// The part file is marked before it takes its name: a rename keeps the marks.
#pragma once

#include <cstddef>
#include <string>

namespace harvalo {

// The call that writes one extended attribute, in setxattr's form (0, or -1 with errno); a test
// passes one that refuses.
using SetAttribute = int (*)(const char* path, const char* name, const void* value, size_t size, int flags);

// Linux: writes the two attributes with `set` (the referrer's only when there is one); what it
// refuses is dropped.
void writeOriginAttributes(const std::string& path, const std::string& address, const std::string& referrer,
                           SetAttribute set);

// Windows: the zone information of the file, through the attachment services, else directly.
void writeZoneInformation(const std::string& path, const std::string& address, const std::string& referrer);

// The text of a "Zone.Identifier" stream as browsers write it.
std::string zoneIdentifierText(const std::string& address, const std::string& referrer);

}  // namespace harvalo
