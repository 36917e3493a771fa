// HttpClient on WinHTTP (see http_winhttp.h). WinHTTP's calls block, so one transfer runs on a
// worker thread that only moves arriving bytes into a buffer; everything else (handing the bytes
// on, the window's events, the limits) runs on the caller's thread, as with libcurl. Nothing that
// can throw runs on the worker. Redirects are followed here, not by WinHTTP, so that they lead
// only to http and https addresses.
#include "http_winhttp.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <map>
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

// Wakes the caller's step when a worker has news.
struct Signal {
  std::mutex lock;
  std::condition_variable news;
  uint64_t count = 0;
  void notify() {
    {
      std::lock_guard<std::mutex> guard(lock);
      ++count;
    }
    news.notify_all();
  }
};

// One transfer's exchange between the caller and the worker thread; the worker may outlive it when
// WinHTTP does not let go of an abandoned request at once.
struct Exchange {
  std::shared_ptr<Signal> signal;
  std::mutex lock;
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

DWORD runTransfer(HINTERNET session, std::wstring url, HttpTimeouts timeouts, Exchange& t) {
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
        {
          std::lock_guard<std::mutex> guard(t.lock);
          t.pending.append(buffer, got);  // the caller empties it at each step
          t.lastByteMs = nowMs();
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

// The caller's side of a transfer in flight.
struct Running {
  std::shared_ptr<Exchange> shared;
  std::thread worker;
  HttpClient::Receiver receive;
  int64_t windowStartMs = 0;
  size_t windowBytes = 0;
};

}  // namespace

struct WinHttpClient::State {
  HINTERNET session = nullptr;
  HttpTimeouts timeouts;
  std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  std::map<HttpClient::Transfer, Running> transfers;
  std::vector<HttpClient::Ended> endedEarly;
  HttpClient::Transfer next = 1;

  // Lets a transfer go: a worker that WinHTTP still holds ends on its own later.
  void abandon(Running& r) {
    r.shared->abandoned = true;
    r.shared->closeRequest();
    std::unique_lock<std::mutex> guard(signal->lock);
    signal->news.wait_for(guard, std::chrono::milliseconds(200), [&] {
      std::lock_guard<std::mutex> inner(r.shared->lock);
      return r.shared->finished;
    });
    guard.unlock();
    bool finished;
    {
      std::lock_guard<std::mutex> inner(r.shared->lock);
      finished = r.shared->finished;
    }
    if (finished) {
      r.worker.join();
    } else {
      r.worker.detach();
    }
  }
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

WinHttpClient::~WinHttpClient() {
  for (auto& [id, r] : state_->transfers) state_->abandon(r);
  WinHttpCloseHandle(state_->session);
}

HttpClient::Transfer WinHttpClient::start(const std::string& address, Receiver receive) {
  State& s = *state_;
  const Transfer id = s.next++;
  const std::wstring wire = wide(wireAddress(address));
  if (!crack(wire).valid) {
    HttpResult result;
    result.failureCode = kTransferFailure + 3;  // as libcurl's "URL malformed"
    result.error = "not an http or https address";
    s.endedEarly.push_back({id, result});
    return id;
  }
  auto shared = std::make_shared<Exchange>();
  shared->signal = s.signal;
  shared->lastByteMs = nowMs();
  Running running;
  running.shared = shared;
  running.receive = std::move(receive);
  running.windowStartMs = nowMs();
  HINTERNET session = s.session;
  const HttpTimeouts timeouts = s.timeouts;
  running.worker = std::thread([session, wire, timeouts, shared] {
    const DWORD error = runTransfer(session, wire, timeouts, *shared);
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      shared->error = error;
      shared->finished = true;
    }
    shared->signal->notify();
  });
  s.transfers.emplace(id, std::move(running));
  return id;
}

void WinHttpClient::cancel(Transfer transfer) {
  forgetEnded(state_->endedEarly, transfer);  // one that could not start is not reported either
  auto found = state_->transfers.find(transfer);
  if (found == state_->transfers.end()) return;
  state_->abandon(found->second);
  state_->transfers.erase(found);
}

size_t WinHttpClient::inFlight() const { return state_->transfers.size(); }

std::vector<HttpClient::Ended> WinHttpClient::step(int waitMs) {
  State& s = *state_;
  std::vector<Ended> ended;
  ended.swap(s.endedEarly);
  const uint64_t seen = [&] {
    std::lock_guard<std::mutex> guard(s.signal->lock);
    return s.signal->count;
  }();
  auto deliver = [&]() -> bool {
    bool moved = false;
    for (auto it = s.transfers.begin(); it != s.transfers.end();) {
      Running& r = it->second;
      std::string piece;
      bool finished;
      int64_t lastByte;
      {
        std::lock_guard<std::mutex> guard(r.shared->lock);
        piece.swap(r.shared->pending);
        finished = r.shared->finished;
        lastByte = r.shared->lastByteMs;
      }
      HttpResult result;
      bool over = false;
      if (!piece.empty()) {
        moved = true;
        r.windowBytes += piece.size();
        bool keep = true;
        try {
          keep = r.receive(piece);
        } catch (...) {
          s.abandon(r);
          s.transfers.erase(it);
          throw;
        }
        if (!keep) {
          s.abandon(r);
          result.stopped = true;
          over = true;
        }
      }
      const int64_t now = nowMs();
      if (!over && finished) {
        r.worker.join();
        std::lock_guard<std::mutex> guard(r.shared->lock);
        result.status = r.shared->status;
        if (r.shared->error == 0) {
          result.complete = true;
        } else {
          result.failureCode = kTransferFailure + static_cast<int>(r.shared->error);
          result.error = "WinHTTP error " + std::to_string(r.shared->error);
        }
        over = true;
      } else if (!over) {
        // The floor on the speed: fewer than lowSpeedBytesPerSecond bytes a second over a whole
        // window of lowSpeedSeconds ends the transfer; so does the stall limit.
        bool tooSlow = false;
        if (now - r.windowStartMs >= s.timeouts.lowSpeedSeconds * 1000) {
          tooSlow = static_cast<double>(r.windowBytes) <
                    static_cast<double>(s.timeouts.lowSpeedBytesPerSecond) * static_cast<double>(s.timeouts.lowSpeedSeconds);
          r.windowStartMs = now;
          r.windowBytes = 0;
        }
        if (now - lastByte > s.timeouts.stallMs || tooSlow) {
          s.abandon(r);
          result.failureCode = kTransferFailure + 28;  // as libcurl's time-out
          result.error = tooSlow ? "the transfer was too slow" : "no byte arrived for too long";
          over = true;
        }
      }
      if (over) {
        moved = true;
        ended.push_back({it->first, result});
        it = s.transfers.erase(it);
      } else {
        ++it;
      }
    }
    return moved;
  };
  if (!deliver() && ended.empty() && !s.transfers.empty() && waitMs > 0) {
    std::unique_lock<std::mutex> guard(s.signal->lock);
    s.signal->news.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return s.signal->count != seen; });
    guard.unlock();
    deliver();
  }
  return ended;
}

}  // namespace harvalo
