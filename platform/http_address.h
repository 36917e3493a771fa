// An address as it goes on the wire, the same for every HTTP client: the crawler holds addresses as
// cp932 bytes exactly as pages wrote them.
#pragma once

#include <string>

namespace harvalo {

// Spaces, control characters and bytes above 0x7E percent-encoded (a cp932 character becomes two
// "%XX"), everything else as given: an address that is already encoded stays as it is.
std::string wireAddress(const std::string& address);

// The path of an address (from its "/", with any query) with its "." and ".." segments resolved,
// as HTTP clients send it ("/a/../b/./c?x=../y" becomes "/b/c?x=../y"); the query is left alone.
std::string withoutDotSegments(const std::string& pathAndQuery);

// Where a redirect from `from` (the http or https address just fetched) to `location` (its
// Location header) leads: an absolute location as it stands when its scheme is http or https, and
// nothing (empty) for any other scheme (file:, ftp: …); "//host/…" with the scheme of `from`; a
// location beginning with "/" on the server of `from`; any other in the folder of the path of
// `from`. Clients that follow redirects themselves go through this, so that they lead only to
// http and https.
std::string redirectTarget(const std::string& from, const std::string& location);

// The server an address goes to, for counting transfers per server: its host name (in small
// letters) and port, the scheme's port when none is given ("h.example:80"); empty when the
// address names no host.
std::string serverOf(const std::string& address);

}  // namespace harvalo
