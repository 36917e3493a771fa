// HttpClient on WinHTTP (see http_winhttp.h). WinHTTP's calls block, so one transfer runs on a
// worker thread that only moves arriving bytes into a buffer; everything else (handing the bytes
// on, the window's events, the limits) runs on the caller's thread in the client's common step
// (http_client.cpp), as with libcurl. Nothing that can throw runs on the worker. Redirects are
// followed here, not by WinHTTP, through redirectTarget, so that they lead only to http and
// https addresses, and each request, a redirect's included, first takes a place at its server.
#include "http_winhttp.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cwctype>
#include <map>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "content_decoding.h"
#include "failure.h"
#include "http_address.h"

namespace harvalo {
namespace {

// The workers' clock: the system's, which outlives every worker. What they tell of the last byte is
// handed to the client as an age on its own clock (news).
int64_t workerMs() { return systemSteadyClock().steadyMs(); }

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// An address taken apart; `valid` only for http and https with a host.
struct Address {
  bool valid = false;
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query, from "/"
};

Address crack(const std::wstring& url) {
  Address address;
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return address;
  if ((parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || parts.dwHostNameLength == 0) {
    return address;
  }
  address.valid = true;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.port = parts.nPort;
  address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  const size_t fragment = address.path.find(L'#');
  if (fragment != std::wstring::npos) address.path.resize(fragment);
  // "." and ".." resolved as every HTTP client sends a path (the address is ASCII by now).
  address.path = wide(withoutDotSegments(std::string(address.path.begin(), address.path.end())));
  if (address.path.empty()) address.path = L"/";
  return address;
}

// Wakes the caller's wait when a worker has news: an event that the caller's wait blocks on
// (with the window's messages), set at each news and cleared when the caller looks.
struct Signal {
  Signal() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (event == nullptr) throw Failure(kInternalFailure, "make the transfers' signal");
  }
  ~Signal() { CloseHandle(event); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  std::mutex lock;
  uint64_t count = 0;
  HANDLE event;
  void notify() {
    {
      std::lock_guard<std::mutex> guard(lock);
      ++count;
    }
    SetEvent(event);
  }
};

// The places at each server (host name and port): a worker takes one before each request, the
// one a redirect leads to included, and gives it back when that request is over.
class ServerPlaces {
 public:
  // `perServer` 0: no limit.
  explicit ServerPlaces(long perServer) : perServer_(perServer > 0 ? perServer : LONG_MAX) {}
  // Waits for a place at `server`; false when `abandoned` came first.
  bool take(const std::wstring& server, const std::atomic<bool>& abandoned) {
    std::unique_lock<std::mutex> guard(lock_);
    freed_.wait(guard, [&] { return abandoned || taken_[server] < perServer_; });
    if (abandoned) return false;
    ++taken_[server];
    return true;
  }
  void giveBack(const std::wstring& server) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (--taken_[server] == 0) taken_.erase(server);
    }
    freed_.notify_all();
  }
  // Wakes the waiting workers to look at their `abandoned`.
  void wakeAll() {
    { std::lock_guard<std::mutex> guard(lock_); }
    freed_.notify_all();
  }

 private:
  const long perServer_;
  std::mutex lock_;
  std::condition_variable freed_;
  std::map<std::wstring, long> taken_;
};

// One transfer's exchange between the caller and the worker thread; the worker may outlive it when
// WinHTTP does not let go of an abandoned request at once.
struct Exchange {
  std::shared_ptr<Signal> signal;
  std::shared_ptr<ServerPlaces> places;
  std::mutex lock;
  std::string pending;  // bytes not yet handed on
  bool finished = false;
  DWORD error = 0;      // WinHTTP's error, 0 for a whole body
  long status = 0;
  std::string retryAfter;  // the last answer's Retry-After
  std::string contentType;      // its Content-Type
  std::string contentEncoding;  // its Content-Encoding
  std::string contentRange;     // its Content-Range
  std::string address;          // where it came from
  std::wstring host;            // the server of its last request
  INTERNET_PORT port = 0;
  DWORD secureFlags = 0;        // what a failed secure connection found wrong (its status callback)
  int probe = 0;                // the Winsock error of the worker's own try after a failure
  int64_t lastByteMs = 0;
  bool waiting = true;  // for a place at the server of its next request
  bool held = false;    // the client holds it: the worker reads no more
  int64_t length = -1;  // the body's length as the last answer announced it
  std::condition_variable readable;  // the worker may read on (taken, let go or abandoned)
  std::atomic<bool> abandoned{false};
  std::atomic<HINTERNET> request{nullptr};

  // Closes the request once, from whichever thread gets here first; a worker blocked in it returns.
  void closeRequest() {
    HINTERNET handle = request.exchange(nullptr);
    if (handle != nullptr) WinHttpCloseHandle(handle);
  }
  void touched() {
    std::lock_guard<std::mutex> guard(lock);
    lastByteMs = workerMs();
  }
};

bool isRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header of the answer to `request`, as ASCII ("?" for anything else), at most 200 characters;
// empty when it has none.
std::string headerText(HINTERNET request, DWORD which) {
  wchar_t text[201] = {};
  DWORD size = sizeof text - sizeof(wchar_t);
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text, &size, WINHTTP_NO_HEADER_INDEX)) return {};
  std::string ascii;
  for (const wchar_t* c = text; *c != L'\0'; ++c) ascii += *c < 0x80 ? static_cast<char>(*c) : '?';
  return ascii;
}

void CALLBACK onSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || context == 0 || information == nullptr || length < sizeof(DWORD)) {
    return;
  }
  Exchange& t = *reinterpret_cast<Exchange*>(context);
  std::lock_guard<std::mutex> guard(t.lock);
  t.secureFlags |= *static_cast<const DWORD*>(information);
}

// After a connection or a name failed, the worker tries itself what WinHTTP does not tell: whether
// the name resolves now, and whether there is a route to the server's address (a UDP socket
// connects without sending anything). The Winsock error met, 0 for none.
int probeAfter(DWORD error, const std::wstring& host, INTERNET_PORT port) {
  if (error != ERROR_WINHTTP_NAME_NOT_RESOLVED && error != ERROR_WINHTTP_CANNOT_CONNECT) return 0;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  ADDRINFOW* found = nullptr;
  int met = 0;
  if (GetAddrInfoW(host.c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0) {
    met = WSAGetLastError();
  } else if (error == ERROR_WINHTTP_CANNOT_CONNECT) {
    met = WSAENETUNREACH;  // unless one address has a route
    for (ADDRINFOW* a = found; a != nullptr; a = a->ai_next) {
      SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET) continue;
      const int connected = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen));
      const int why = connected == 0 ? 0 : WSAGetLastError();
      closesocket(s);
      if (why != WSAENETUNREACH) {
        met = why;
        break;
      }
    }
  }
  if (found != nullptr) FreeAddrInfoW(found);
  WSACleanup();
  return met;
}

DWORD runTransfer(HINTERNET session, std::wstring url, HttpTimeouts timeouts, HttpAsk ask, Exchange& t) {
  for (long hop = 0;; ++hop) {
    const Address address = crack(url);
    if (!address.valid) return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    std::wstring server = address.host + L":" + std::to_wstring(address.port);
    for (wchar_t& c : server) c = static_cast<wchar_t>(towlower(c));
    {
      std::lock_guard<std::mutex> guard(t.lock);
      t.waiting = true;
    }
    if (!t.places->take(server, t.abandoned)) return ERROR_WINHTTP_OPERATION_CANCELLED;
    {
      std::lock_guard<std::mutex> guard(t.lock);
      t.waiting = false;
      t.lastByteMs = workerMs();
    }
    t.signal->notify();  // its clocks run from here: the caller's wait must know
    struct Held {
      ServerPlaces& places;
      const std::wstring& server;
      ~Held() { places.giveBack(server); }
    } held{*t.places, server};
    {
      std::lock_guard<std::mutex> guard(t.lock);
      t.host = address.host;
      t.port = address.port;
    }
    HINTERNET connection = WinHttpConnect(session, address.host.c_str(), address.port, 0);
    if (connection == nullptr) return GetLastError();
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", address.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           (address.secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE);
    if (request == nullptr) {
      const DWORD error = GetLastError();
      WinHttpCloseHandle(connection);
      return error;
    }
    t.request = request;
    if (t.abandoned) t.closeRequest();
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    // What a secure connection that fails finds wrong with the certificate.
    Exchange* self = &t;
    WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &self, sizeof self);
    WinHttpSetStatusCallback(request, &onSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    WinHttpSetTimeouts(request, 0, static_cast<int>(timeouts.connectMs), static_cast<int>(timeouts.stallMs),
                       static_cast<int>(timeouts.stallMs));
    // The body as sent: the client decodes a compressed one (content_decoding.h), as every client
    // does (WinHTTP's own decompression is not asked for: Wine's does not decode).
    std::wstring headers = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
    if (ask.compressed) headers += L"Accept-Encoding: " + wide(kAcceptedEncodings) + L"\r\n";
    if (ask.range) {
      headers += L"Range: bytes=" + std::to_wstring(ask.range->offset) + L"-" +
                 std::to_wstring(ask.range->offset + ask.range->length - 1) + L"\r\n";
    }
    DWORD error = 0;
    if (!WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
      error = GetLastError();
    }
    DWORD status = 0;
    if (error == 0) {
      t.touched();
      DWORD size = sizeof status;
      WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                          &status, &size, WINHTTP_NO_HEADER_INDEX);
      wchar_t text[32] = {};
      DWORD textSize = sizeof text;
      const bool announced = WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text,
                                                 &textSize, WINHTTP_NO_HEADER_INDEX) != FALSE;
      std::string retryAfter = headerText(request, WINHTTP_QUERY_RETRY_AFTER);
      std::string contentType = headerText(request, WINHTTP_QUERY_CONTENT_TYPE);
      std::string contentEncoding = headerText(request, WINHTTP_QUERY_CONTENT_ENCODING);
      std::string contentRange = headerText(request, WINHTTP_QUERY_CONTENT_RANGE);
      std::lock_guard<std::mutex> guard(t.lock);
      t.status = static_cast<long>(status);
      t.retryAfter = std::move(retryAfter);
      t.contentType = std::move(contentType);
      t.contentEncoding = std::move(contentEncoding);
      t.contentRange = std::move(contentRange);
      t.address = std::string(url.begin(), url.end());
      t.length = announced ? static_cast<int64_t>(_wcstoi64(text, nullptr, 10)) : -1;
    }
    std::wstring next;
    if (error == 0 && isRedirect(status)) {
      DWORD size = 0;
      WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                          WINHTTP_NO_HEADER_INDEX);
      std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
      if (size > 0 && WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, location.data(),
                                          &size, WINHTTP_NO_HEADER_INDEX)) {
        location.resize(size / sizeof(wchar_t));
        const std::string target = redirectTarget(std::string(url.begin(), url.end()), std::string(location.begin(), location.end()));
        next = wide(target);
        if (next.empty()) error = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;  // a redirect to file:, ftp: …
        else if (hop >= timeouts.maxRedirects) error = ERROR_WINHTTP_REDIRECT_FAILED;
      }
    }
    if (error == 0 && next.empty()) {
      // The body, as it arrives: what is there is read at once, however little.
      char buffer[16384];
      while (!t.abandoned) {
        {
          // No further than the read-ahead, and nothing while held.
          std::unique_lock<std::mutex> guard(t.lock);
          t.readable.wait(guard, [&] {
            return t.abandoned || (!t.held && t.pending.size() < HttpClient::Library::kReadAhead);
          });
        }
        if (t.abandoned) break;
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
          error = GetLastError();
          break;
        }
        if (available == 0) break;  // the whole body
        DWORD got = 0;
        if (!WinHttpReadData(request, buffer, std::min<DWORD>(available, sizeof buffer), &got)) {
          error = GetLastError();
          break;
        }
        if (got == 0) break;
        {
          std::lock_guard<std::mutex> guard(t.lock);
          t.pending.append(buffer, got);  // the caller empties it at each step
          t.lastByteMs = workerMs();
        }
        t.signal->notify();
      }
    }
    t.closeRequest();
    WinHttpCloseHandle(connection);
    if (error != 0 || next.empty() || t.abandoned) return error;
    url = next;
  }
}

// The session, closed when the client and the last worker that uses it have let it go.
using Session = std::shared_ptr<void>;

// A transfer in flight: its exchange with the worker, which keeps the exchange and the session
// alive itself for as long as it runs.
struct Running {
  std::shared_ptr<Exchange> shared;
  std::thread worker;
};

// WinHTTP's calls block: each transfer runs on a worker thread of its own.
class WinHttpLibrary : public HttpClient::Library {
 public:
  WinHttpLibrary(const std::string& agent, HttpTimeouts timeouts, SteadyClock& clock)
      : timeouts_(timeouts), clock_(clock), places_(std::make_shared<ServerPlaces>(timeouts.connectionsPerServer)) {
    // The system's proxy settings; where the automatic ones are not known, the configured ones.
    HINTERNET session = WinHttpOpen(wide(agent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) {
      session = WinHttpOpen(wide(agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session == nullptr) throw Failure(kInternalFailure, "start WinHTTP");
    session_ = Session(session, [](void* handle) { WinHttpCloseHandle(handle); });
  }
  ~WinHttpLibrary() override {
    for (auto& [id, r] : transfers_) letGo(r);
  }

  std::optional<HttpResult> open(HttpClient::Transfer transfer, const std::string& address, const HttpAsk& ask) override {
    const std::wstring wire = wide(wireAddress(address));
    if (!crack(wire).valid) {
      HttpResult result;
      result.failureCode = kTransferMalformedAddress;
      result.error = "not an http or https address";
      return result;
    }
    auto shared = std::make_shared<Exchange>();
    shared->signal = signal_;
    shared->places = places_;
    shared->lastByteMs = workerMs();
    Running running;
    running.shared = shared;
    running.worker = std::thread([session = session_, wire, timeouts = timeouts_, ask, shared] {
      const DWORD error = runTransfer(static_cast<HINTERNET>(session.get()), wire, timeouts, ask, *shared);
      std::wstring host;
      INTERNET_PORT port = 0;
      {
        std::lock_guard<std::mutex> guard(shared->lock);
        host = shared->host;
        port = shared->port;
      }
      const int probe = shared->abandoned ? 0 : probeAfter(error, host, port);
      {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->error = error;
        shared->probe = probe;
        shared->finished = true;
      }
      shared->signal->notify();
    });
    transfers_.emplace(transfer, std::move(running));
    return std::nullopt;
  }

  void close(HttpClient::Transfer transfer) override {
    auto found = transfers_.find(transfer);
    if (found == transfers_.end()) return;
    letGo(found->second);
    transfers_.erase(found);
  }

  void advance() override {
    // What the workers bring from here on sets the event again.
    std::lock_guard<std::mutex> guard(signal_->lock);
    ResetEvent(signal_->event);
    seen_ = signal_->count;
  }

  NetworkWait networkWait() override {
    NetworkWait wait;
    wait.signal = signal_->event;
    std::lock_guard<std::mutex> guard(signal_->lock);
    wait.ready = signal_->count != seen_;
    return wait;
  }

  News news(HttpClient::Transfer transfer) override {
    Exchange& t = *transfers_.at(transfer).shared;
    std::lock_guard<std::mutex> guard(t.lock);
    News news;
    news.bytes.swap(t.pending);
    if (!news.bytes.empty()) t.readable.notify_all();
    news.lastByteMs = clock_.steadyMs() - (workerMs() - t.lastByteMs);
    news.waiting = t.waiting && !t.finished;
    if (t.finished) {  // the last bytes came before it finished
      HttpResult result;
      result.status = t.status;
      if (t.error == 0) {
        result.end = HttpEnd::kWhole;
      } else {
        result.failureCode = winHttpFailureCode(t.error, t.secureFlags, t.probe);
        result.error = "WinHTTP error " + std::to_string(t.error);
      }
      news.end = std::move(result);
    }
    return news;
  }

  Answer answer(HttpClient::Transfer transfer) override {
    Exchange& t = *transfers_.at(transfer).shared;
    std::lock_guard<std::mutex> guard(t.lock);
    Answer answer;
    answer.status = t.status;
    answer.length = t.length;
    answer.retryAfter = t.retryAfter;
    answer.contentType = t.contentType;
    answer.contentEncoding = t.contentEncoding;
    answer.contentRange = t.contentRange;
    answer.address = t.address;
    return answer;
  }

  void hold(HttpClient::Transfer transfer, bool held) override {
    Exchange& t = *transfers_.at(transfer).shared;
    {
      std::lock_guard<std::mutex> guard(t.lock);
      t.held = held;
    }
    t.readable.notify_all();
  }

 private:
  // Lets a transfer go at once: a worker still blocked in WinHTTP returns when its request is
  // closed, or on its own later; it holds what it uses.
  static void letGo(Running& r) {
    r.shared->abandoned = true;
    r.shared->closeRequest();
    r.shared->places->wakeAll();
    {
      std::lock_guard<std::mutex> guard(r.shared->lock);  // a worker between its look and its wait
    }
    r.shared->readable.notify_all();
    bool finished;
    {
      std::lock_guard<std::mutex> guard(r.shared->lock);
      finished = r.shared->finished;
    }
    if (finished) {
      r.worker.join();  // it only returns now
    } else {
      r.worker.detach();
    }
  }

  HttpTimeouts timeouts_;
  SteadyClock& clock_;
  Session session_;
  std::shared_ptr<ServerPlaces> places_;
  std::shared_ptr<Signal> signal_ = std::make_shared<Signal>();
  uint64_t seen_ = 0;  // the signal's count at the last advance
  std::map<HttpClient::Transfer, Running> transfers_;
};

}  // namespace

int winHttpFailureCode(unsigned long error, unsigned long secureFlags, int probe) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
      return kTransferTimedOut;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return probe == WSAENETUNREACH ? kTransferNoRoute : kTransferUnreachable;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return probe == WSATRY_AGAIN ? kTransferNoResolver : kTransferCouldNotResolve;
    case ERROR_WINHTTP_SECURE_FAILURE: {
      // Only a failed handshake is no fault of the certificate.
      constexpr unsigned long kCertificateFaults =
          WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED | WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT |
          WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED | WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA |
          WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID | WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID |
          WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE;
      if (secureFlags != 0 && (secureFlags & kCertificateFaults) == 0) return kTransferFailure + static_cast<int>(error);
      return kTransferUntrustedCertificate;
    }
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return kTransferUntrustedCertificate;
    default:
      return kTransferFailure + static_cast<int>(error);
  }
}

WinHttpClient::WinHttpClient(const std::string& agent, HttpTimeouts timeouts, SteadyClock& clock)
    : HttpClient(timeouts, std::make_unique<WinHttpLibrary>(agent, timeouts, clock), clock) {}

}  // namespace harvalo
