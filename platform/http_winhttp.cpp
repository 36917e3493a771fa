// HttpClient on WinHTTP (see http_winhttp.h). WinHTTP's calls block, so one transfer runs on a
// worker thread that only moves arriving bytes into a buffer; everything else (handing the bytes
// on, the window's events, the limits) runs on the caller's thread, as with libcurl. Nothing that
// can throw runs on the worker. Redirects are followed here, not by WinHTTP, so that they lead
// only to http and https addresses.
#include "http_winhttp.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "failure.h"
#include "http_address.h"

namespace harvalo {
namespace {

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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

// Where a redirect from `from` to `location` leads; empty when it leads to another scheme.
std::wstring resolve(const Address& from, const std::wstring& location) {
  const std::wstring origin = std::wstring(from.secure ? L"https://" : L"http://") + from.host + L":" +
                              std::to_wstring(from.port);
  const size_t colon = location.find(L':');
  const size_t first = location.find_first_of(L"/?#");
  if (colon != std::wstring::npos && (first == std::wstring::npos || colon < first)) {  // an absolute address
    std::wstring scheme = location.substr(0, colon);
    for (wchar_t& c : scheme) c = static_cast<wchar_t>(towlower(c));
    return scheme == L"http" || scheme == L"https" ? location : std::wstring();
  }
  if (location.rfind(L"//", 0) == 0) return std::wstring(from.secure ? L"https:" : L"http:") + location;
  if (!location.empty() && location[0] == L'/') return origin + location;
  const std::wstring folder = from.path.substr(0, from.path.find_last_of(L'/', from.path.find(L'?')) + 1);
  return origin + folder + location;
}

// One transfer, shared by the caller and the worker thread; the worker may outlive the call when
// WinHTTP does not let go of an abandoned request at once.
struct Transfer {
  std::mutex lock;
  std::condition_variable arrived;
  std::string pending;  // bytes not yet handed on
  bool finished = false;
  DWORD error = 0;      // WinHTTP's error, 0 for a whole body
  long status = 0;
  int64_t lastByteMs = 0;
  std::atomic<bool> abandoned{false};
  std::atomic<HINTERNET> request{nullptr};

  // Closes the request once, from whichever thread gets here first; a worker blocked in it returns.
  void closeRequest() {
    HINTERNET handle = request.exchange(nullptr);
    if (handle != nullptr) WinHttpCloseHandle(handle);
  }
  void touched() {
    std::lock_guard<std::mutex> guard(lock);
    lastByteMs = nowMs();
  }
};

bool isRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

DWORD runTransfer(HINTERNET session, std::wstring url, HttpTimeouts timeouts, Transfer& t) {
  for (long hop = 0;; ++hop) {
    const Address address = crack(url);
    if (!address.valid) return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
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
    WinHttpSetTimeouts(request, 0, static_cast<int>(timeouts.connectMs), static_cast<int>(timeouts.stallMs),
                       static_cast<int>(timeouts.stallMs));
    const wchar_t* headers = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
    DWORD error = 0;
    if (!WinHttpSendRequest(request, headers, static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
      error = GetLastError();
    }
    DWORD status = 0;
    if (error == 0) {
      t.touched();
      DWORD size = sizeof status;
      WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                          &status, &size, WINHTTP_NO_HEADER_INDEX);
      std::lock_guard<std::mutex> guard(t.lock);
      t.status = static_cast<long>(status);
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
        next = resolve(address, location);
        if (next.empty()) error = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;  // a redirect to file:, ftp: …
        else if (hop >= timeouts.maxRedirects) error = ERROR_WINHTTP_REDIRECT_FAILED;
      }
    }
    if (error == 0 && next.empty()) {
      // The body, as it arrives: what is there is read at once, however little.
      char buffer[16384];
      while (!t.abandoned) {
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
        std::lock_guard<std::mutex> guard(t.lock);
        t.pending.append(buffer, got);  // the caller empties it at once
        t.lastByteMs = nowMs();
        t.arrived.notify_one();
      }
    }
    t.closeRequest();
    WinHttpCloseHandle(connection);
    if (error != 0 || next.empty() || t.abandoned) return error;
    url = next;
  }
}

}  // namespace

struct WinHttpClient::State {
  HINTERNET session = nullptr;
  HttpTimeouts timeouts;
};

WinHttpClient::WinHttpClient(const std::string& agent, HttpTimeouts timeouts) : state_(std::make_unique<State>()) {
  state_->timeouts = timeouts;
  // The system's proxy settings; where the automatic ones are not known, the configured ones.
  state_->session = WinHttpOpen(wide(agent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
  if (state_->session == nullptr) {
    state_->session = WinHttpOpen(wide(agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (state_->session == nullptr) throw Failure(kInternalFailure, "start WinHTTP");
}

WinHttpClient::~WinHttpClient() { WinHttpCloseHandle(state_->session); }

HttpResult WinHttpClient::fetch(const std::string& address, const std::function<bool(std::string_view)>& receive,
                                const std::function<void()>& wait) {
  HttpResult result;
  const std::wstring wire = wide(wireAddress(address));
  if (!crack(wire).valid) {
    result.failureCode = kTransferFailure + 3;  // as libcurl's "URL malformed"
    result.error = "not an http or https address";
    return result;
  }
  auto t = std::make_shared<Transfer>();
  t->lastByteMs = nowMs();
  HINTERNET session = state_->session;
  const HttpTimeouts timeouts = state_->timeouts;
  std::thread worker([session, wire, timeouts, t] {
    const DWORD error = runTransfer(session, wire, timeouts, *t);
    std::lock_guard<std::mutex> guard(t->lock);
    t->error = error;
    t->finished = true;
    t->arrived.notify_one();
  });
  // An abandoned transfer is let go: a worker that WinHTTP still holds ends on its own later.
  auto abandon = [&] {
    t->abandoned = true;
    t->closeRequest();
    std::unique_lock<std::mutex> guard(t->lock);
    const bool ended = t->arrived.wait_for(guard, std::chrono::milliseconds(200), [&] { return t->finished; });
    guard.unlock();
    if (ended) {
      worker.join();
    } else {
      worker.detach();
    }
  };
  // The floor on the speed: fewer than lowSpeedBytesPerSecond bytes a second over a whole window
  // of lowSpeedSeconds ends the transfer.
  int64_t windowStart = nowMs();
  size_t windowBytes = 0;
  try {
    for (;;) {
      std::string piece;
      bool finished = false;
      int64_t lastByte = 0;
      {
        std::unique_lock<std::mutex> guard(t->lock);
        t->arrived.wait_for(guard, std::chrono::milliseconds(10), [&] { return t->finished || !t->pending.empty(); });
        piece.swap(t->pending);
        finished = t->finished;
        lastByte = t->lastByteMs;
      }
      if (!piece.empty()) {
        windowBytes += piece.size();
        if (!receive(piece)) {
          result.stopped = true;
          abandon();
          return result;
        }
      }
      if (finished) break;
      const int64_t now = nowMs();
      bool tooSlow = false;
      if (now - windowStart >= timeouts.lowSpeedSeconds * 1000) {
        tooSlow = static_cast<double>(windowBytes) <
                  static_cast<double>(timeouts.lowSpeedBytesPerSecond) * static_cast<double>(timeouts.lowSpeedSeconds);
        windowStart = now;
        windowBytes = 0;
      }
      if (now - lastByte > timeouts.stallMs || tooSlow) {
        abandon();
        result.failureCode = kTransferFailure + 28;  // as libcurl's time-out
        result.error = tooSlow ? "the transfer was too slow" : "no byte arrived for too long";
        return result;
      }
      wait();
    }
  } catch (...) {
    abandon();
    throw;
  }
  worker.join();
  {
    std::lock_guard<std::mutex> guard(t->lock);
    result.status = t->status;
    if (t->error == 0) {
      result.complete = true;
    } else {
      result.failureCode = kTransferFailure + static_cast<int>(t->error);
      result.error = "WinHTTP error " + std::to_string(t->error);
    }
  }
  return result;
}

}  // namespace harvalo
