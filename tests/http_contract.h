// The contract of http_client.h, written once and run against every client: libcurl on Linux,
// WinHTTP under Windows (Wine here), and the scripted double. Each test binary instantiates the
// suites with its own subject: the client, and where the addresses it fetches are answered.
//  - HttpSteppingContractTest, for every client: bodies whole and in order, a receiver ending a
//    body, a receiver that throws while another transfer ends in the same step, several
//    transfers at once (interleaved, one cancelled in flight, inFlight()), cancelled transfers
//    never reported, exceptions that come through, compressed bodies decoded when asked (a bomb
//    cut where its receiver stops, in bounded pieces; a broken stream a failure).
//  - HttpWireContractTest, for the clients on a network (the tests' server on 127.0.0.1): the
//    request headers (Accept-Encoding only when asked), the answer's type and address after
//    redirects, error pages, redirects only to http and https, misbehaving servers (a silent
//    one, a stall and a stalling redirect ended by short limits on the real clock, as the
//    libraries time parts of them themselves), the window answering while a server is slow, at
//    most four transfers at a server wherever they were sent from. The floor on the speed is the
//    clients' common part: its test runs on a scripted clock (scripted_http_client_test.cpp).
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "http_client.h"

namespace harvalo::testing {

struct HttpSubject {
  std::string name;
  std::function<std::unique_ptr<HttpClient>(const HttpTimeouts&)> make;
  // The address of a file of these bytes.
  std::function<std::string(const std::string& name, const std::string& bytes)> file;
  // The address of one of the tests' server's own paths ("/_/endless", "/_/slow?pieces=2&…"):
  // http_test_server.py says what each answers.
  std::function<std::string(const std::string& pathAndQuery)> special;
  // An address that names a local file of these bytes by another scheme ("file://…"); only for
  // subjects on a network.
  std::function<std::string(const std::string& name, const std::string& bytes)> localFile;
  // The address of one of those paths at a second server of the tests (another port of
  // 127.0.0.1); only for subjects on a network.
  std::function<std::string(const std::string& pathAndQuery)> elsewhere;
  // An address where nothing listens; only for subjects on a network.
  std::function<std::string()> nobodyListens;
};

inline std::ostream& operator<<(std::ostream& out, const HttpSubject& subject) { return out << subject.name; }

class HttpSteppingContractTest : public ::testing::TestWithParam<HttpSubject> {};
class HttpWireContractTest : public ::testing::TestWithParam<HttpSubject> {};

}  // namespace harvalo::testing
