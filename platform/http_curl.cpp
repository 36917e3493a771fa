// HttpClient on libcurl (see http_curl.h). The transfers are driven from our own loop: curl only
// stores arriving bytes in a buffer of their transfer from its callbacks, and everything that
// might throw (handing the bytes on, processing window events) runs outside curl, in the client's
// common step (http_client.cpp).
#include "http_curl.h"

#include <curl/curl.h>
#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <atomic>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include "content_decoding.h"
#include "failure.h"
#include "http_address.h"

namespace harvalo {
namespace {

void initializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A name that curl could not resolve, looked up again on a thread of its own: curl does not say
// whether the name does not exist (EAI_NONAME) or the resolver could not be reached (EAI_AGAIN, as
// when no network is up), and only the second is no fault of the page.
struct ResolverProbe {
  std::atomic<bool> done{false};
  std::atomic<int> result{0};

  // Starts looking `host` up; a probe that cannot start is done at once, telling nothing.
  static std::shared_ptr<ResolverProbe> start(std::string host) {
    auto probe = std::make_shared<ResolverProbe>();
    if (host.empty()) {
      probe->done = true;
      return probe;
    }
    try {
      std::thread([probe, host = std::move(host)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (found != nullptr) freeaddrinfo(found);
        probe->result = result;
        probe->done = true;
      }).detach();
    } catch (const std::system_error&) {
      probe->done = true;
    }
    return probe;
  }
};

// The host of an address as curl reads it, empty when it has none.
std::string hostOf(const char* address) {
  std::string host;
  CURLU* url = curl_url();
  if (url == nullptr) return host;
  char* part = nullptr;
  if (curl_url_set(url, CURLUPART_URL, address, 0) == CURLUE_OK && curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    // An IPv6 literal as getaddrinfo takes it.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  }
  curl_free(part);
  curl_url_cleanup(url);
  return host;
}

// One transfer in flight.
struct CurlTransfer {
  CURL* easy = nullptr;
  std::string wire;
  // Filled by curl's callbacks during a step, emptied by the client after it.
  std::string pending;
  SteadyClock* clock = nullptr;  // the client's
  int64_t lastByteMs = 0;
  // A failure inside a callback (no room for the bytes): the transfer is ended there and the
  // failure thrown once curl has returned.
  std::exception_ptr callbackFailure;
  // curl's own words for what went wrong.
  char errorText[CURL_ERROR_SIZE] = {};
  bool done = false;  // curl has ended it, with doneCode
  CURLcode doneCode = CURLE_OK;
  // A name it could not resolve, looked up again: its end waits for the probe.
  std::shared_ptr<ResolverProbe> probe;
  bool settled() const { return done && (probe == nullptr || probe->done); }
  // Held back by curl for a connection to its server (the limit per server), from the start and
  // from the end of a redirect's headers until curl sends the next request.
  bool waiting = true;
  long headerStatus = 0;   // of the answer whose headers are arriving
  std::string retryAfter;  // its Retry-After
  std::string contentEncoding;  // its Content-Encoding
  std::string contentRange;     // its Content-Range
  std::string range;            // the bytes asked for, "first-last" (CURLOPT_RANGE keeps no copy)
  bool headerLocation = false;
  // The body of a redirect that curl follows: curl reads it without handing it on, while the
  // transfer counts as waiting; its own stall limit runs here until curl has followed. None, one
  // being read (from the moment its headers end), or one that stalled (curl is told to end).
  struct ReadingRedirect {
    long redirectsBefore = 0;  // curl's count of redirects followed when its headers ended
    curl_off_t bytes = -1;     // of it read so far, as curl last told
    int64_t sinceMs = 0;       // when that count last moved
  };
  struct StalledRedirect {};
  std::variant<std::monostate, ReadingRedirect, StalledRedirect> redirectBody;
  long stallMs = 0;

  // Reading paused: by the client's hold, or while the buffer is full (curl keeps the piece it
  // offered and offers it again when let go).
  bool held = false;
  bool full = false;

  static size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* self = static_cast<CurlTransfer*>(user);
    if (self->pending.size() >= HttpClient::Library::kReadAhead) {
      self->full = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    try {
      self->pending.append(data, size * count);
    } catch (...) {
      self->callbackFailure = std::current_exception();
      return CURL_WRITEFUNC_ERROR;
    }
    self->lastByteMs = self->clock->steadyMs();
    return size * count;
  }
  static size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
    auto* self = static_cast<CurlTransfer*>(user);
    self->lastByteMs = self->clock->steadyMs();
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
      const size_t blank = line.find(' ');
      self->headerStatus = blank == std::string_view::npos ? 0 : std::strtol(line.data() + blank + 1, nullptr, 10);
      self->headerLocation = false;
      self->retryAfter.clear();
      self->contentEncoding.clear();
      self->contentRange.clear();
    } else if (line.size() > 14 && startsWithLetters(line, "content-range:")) {
      keepValue(line.substr(14), self->contentRange);
    } else if (line.size() > 12 && startsWithLetters(line, "retry-after:")) {
      keepValue(line.substr(12), self->retryAfter);
    } else if (line.size() > 17 && startsWithLetters(line, "content-encoding:")) {
      keepValue(line.substr(17), self->contentEncoding);
    } else if (line.size() > 9 && startsWithLetters(line, "location:")) {
      self->headerLocation = true;
    } else if (line == "\r\n" || line == "\n") {
      // curl follows this answer: the next request may wait for a connection to another server.
      if (self->headerStatus >= 300 && self->headerStatus < 400 && self->headerStatus != 304 && self->headerLocation) {
        self->waiting = true;
        ReadingRedirect reading;
        curl_easy_getinfo(self->easy, CURLINFO_REDIRECT_COUNT, &reading.redirectsBefore);
        reading.sinceMs = self->clock->steadyMs();
        self->redirectBody = reading;
      }
    }
    return size * count;
  }
  // Called at least every second while curl works on the transfer (not while it waits for a
  // connection): ends a redirect's body that stalls.
  static int onProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) noexcept {
    auto* self = static_cast<CurlTransfer*>(user);
    auto* reading = std::get_if<ReadingRedirect>(&self->redirectBody);
    if (reading == nullptr) return 0;
    long redirects = 0;
    curl_easy_getinfo(self->easy, CURLINFO_REDIRECT_COUNT, &redirects);
    if (redirects != reading->redirectsBefore) {
      self->redirectBody = std::monostate();  // followed: what comes now is the next request's
      return 0;
    }
    const int64_t nowMs = self->clock->steadyMs();
    if (now != reading->bytes) {
      reading->bytes = now;
      reading->sinceMs = nowMs;
    } else if (nowMs - reading->sinceMs > self->stallMs) {
      self->redirectBody = StalledRedirect();
      return 1;
    }
    return 0;
  }
  // curl is about to send a request: the transfer has its connection.
  static int onRequest(void* user, char*, char*, int, int) noexcept {
    auto* self = static_cast<CurlTransfer*>(user);
    self->redirectBody = std::monostate();
    self->waiting = false;
    self->lastByteMs = self->clock->steadyMs();
    return CURL_PREREQFUNC_OK;
  }
  // A header's value, without the blanks around it, at most 200 bytes; none when there is no room.
  static void keepValue(std::string_view value, std::string& into) noexcept {
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
      value.remove_suffix(1);
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    try {
      into.assign(value.substr(0, 200));
    } catch (...) {
      into.clear();
    }
  }
  static bool startsWithLetters(std::string_view line, std::string_view lowerPrefix) {
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
      const char c = line[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerPrefix[i]) return false;
    }
    return true;
  }
};

// libcurl's multi interface. The options that safety rests on are set on every transfer: which
// schemes are fetched, where redirects may lead, the connect limit, and that certificates verify
// against the right store; one that cannot be set fails the transfer before it begins.
class CurlLibrary : public HttpClient::Library {
 public:
  static constexpr int kProbeLookMs = 5;

  CurlLibrary(const std::string& agent, HttpTimeouts timeouts, std::string trustFile, SteadyClock& clock)
      : timeouts_(timeouts), agent_(agent), trustFile_(std::move(trustFile)), clock_(clock) {
    initializeCurlOnce();
    multi_ = curl_multi_init();
    if (multi_ == nullptr) throw Failure(kInternalFailure, "start the HTTP library");
    // At most so many connections to one server, wherever redirects lead; one transfer to a
    // connection (no HTTP/2 streams side by side), so that connections count transfers.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, timeouts.connectionsPerServer);
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
    // curl says which sockets it waits on and when it wants to be called for a time of its own;
    // the caller's wait blocks on them (networkWait), and `advance` hands curl what is ready.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlLibrary::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlLibrary::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    headers_ = curl_slist_append(headers_, "Cache-Control: no-cache");
    headers_ = curl_slist_append(headers_, "Pragma: no-cache");
    compressedHeaders_ = curl_slist_append(compressedHeaders_, "Cache-Control: no-cache");
    compressedHeaders_ = curl_slist_append(compressedHeaders_, "Pragma: no-cache");
    compressedHeaders_ = curl_slist_append(compressedHeaders_, (std::string("Accept-Encoding: ") + kAcceptedEncodings).c_str());
  }
  ~CurlLibrary() override {
    for (auto& [id, t] : transfers_) retire(*t);
    for (CURL* easy : spare_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
    curl_slist_free_all(compressedHeaders_);
  }

  std::optional<HttpResult> open(HttpClient::Transfer transfer, const std::string& address, const HttpAsk& ask) override {
    auto t = std::make_unique<CurlTransfer>();
    t->wire = wireAddress(address);
    t->clock = &clock_;
    t->lastByteMs = clock_.steadyMs();
    t->easy = takeEasy();
    CURL* easy = t->easy;
    CURLcode refused = CURLE_OK;
    auto require = [&refused](CURLcode code) {
      if (refused == CURLE_OK && code != CURLE_OK) refused = code;
    };
    if (easy == nullptr) refused = CURLE_FAILED_INIT;
    if (refused == CURLE_OK) {
      require(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText));
      require(curl_easy_setopt(easy, CURLOPT_URL, t->wire.c_str()));
      require(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
      require(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
      require(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
      require(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, timeouts_.maxRedirects));
      require(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
      require(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
      if (!trustFile_.empty()) {
        // Only the certificates of the trust file, not the system's folder of them beside it.
        require(curl_easy_setopt(easy, CURLOPT_CAINFO, trustFile_.c_str()));
        require(curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr));
      }
      curl_easy_setopt(easy, CURLOPT_USERAGENT, agent_.c_str());
      // The body as sent: the client decodes a compressed one (content_decoding.h), as every
      // client does, so that libcurl never decodes a coding the crawl did not ask for (br).
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, ask.compressed ? compressedHeaders_ : headers_);
      require(curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L));
      if (ask.range) {
        t->range = std::to_string(ask.range->offset) + "-" + std::to_string(ask.range->offset + ask.range->length - 1);
        require(curl_easy_setopt(easy, CURLOPT_RANGE, t->range.c_str()));
      }
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
      require(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlTransfer::onRequest));
      require(curl_easy_setopt(easy, CURLOPT_PREREQDATA, t.get()));
      // The stall limit for the body of a redirect (onProgress). curl's own check of the speed,
      // set far beyond any crawl, only makes curl look at a quiet transfer every second.
      t->stallMs = timeouts_.stallMs;
      require(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
      require(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress));
      require(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t.get()));
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L * 24 * 3600);
    }
    if (refused == CURLE_OK && curl_multi_add_handle(multi_, easy) != CURLM_OK) refused = CURLE_FAILED_INIT;
    if (refused != CURLE_OK) {
      if (easy != nullptr) spare_.push_back(easy);
      HttpResult result;
      result.failureCode = kTransferFailure + static_cast<int>(refused);
      result.error = std::string("the transfer cannot be made safe: ") + curl_easy_strerror(refused);
      return result;
    }
    transfers_.emplace(transfer, std::move(t));
    return std::nullopt;
  }

  void close(HttpClient::Transfer transfer) override {
    auto found = transfers_.find(transfer);
    if (found == transfers_.end()) return;
    retire(*found->second);
    transfers_.erase(found);
  }

  void advance() override {
    // The sockets that are ready now, each handed to curl with what it is ready for; then curl's
    // time, when it has come (a new transfer asks for it at once).
    if (!sockets_.empty()) {
      std::vector<pollfd> fds;
      fds.reserve(sockets_.size());
      for (const auto& [socket, what] : sockets_) {
        pollfd fd{};
        fd.fd = socket;
        fd.events = static_cast<short>(((what & CURL_POLL_IN) != 0 ? POLLIN : 0) | ((what & CURL_POLL_OUT) != 0 ? POLLOUT : 0));
        fds.push_back(fd);
      }
      if (poll(fds.data(), static_cast<nfds_t>(fds.size()), 0) > 0) {
        for (const pollfd& fd : fds) {
          if (fd.revents == 0) continue;
          int events = 0;
          if ((fd.revents & POLLIN) != 0) events |= CURL_CSELECT_IN;
          if ((fd.revents & POLLOUT) != 0) events |= CURL_CSELECT_OUT;
          if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) events |= CURL_CSELECT_ERR;
          int running = 0;
          curl_multi_socket_action(multi_, fd.fd, events, &running);
        }
      }
    }
    if (timerDueMs_ >= 0 && clock_.steadyMs() >= timerDueMs_) {
      timerDueMs_ = -1;
      int running = 0;
      curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      for (auto& [id, t] : transfers_) {
        if (t->easy == message->easy_handle) {
          t->done = true;
          t->doneCode = message->data.result;
          if (t->doneCode == CURLE_COULDNT_RESOLVE_HOST) {
            char* last = nullptr;
            curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &last);
            t->probe = ResolverProbe::start(hostOf(last != nullptr ? last : t->wire.c_str()));
          }
        }
      }
    }
  }

  NetworkWait networkWait() override {
    NetworkWait wait;
    wait.sockets.reserve(sockets_.size());
    for (const auto& [socket, what] : sockets_) {
      wait.sockets.push_back({socket, (what & CURL_POLL_IN) != 0, (what & CURL_POLL_OUT) != 0});
    }
    if (timerDueMs_ >= 0) wait.timeoutMs = static_cast<int>(std::clamp<int64_t>(timerDueMs_ - clock_.steadyMs(), 0, INT32_MAX));
    // Bytes or an end that curl gave while the caller was not looking; a name being looked up
    // again is looked at every few milliseconds.
    for (const auto& [id, t] : transfers_) {
      if (!t->pending.empty() || t->settled()) wait.ready = true;
      if (t->done && !t->settled()) wait.timeoutMs = wait.timeoutMs < 0 ? kProbeLookMs : std::min(wait.timeoutMs, kProbeLookMs);
    }
    return wait;
  }

  News news(HttpClient::Transfer transfer) override {
    CurlTransfer& t = *transfers_.at(transfer);
    if (t.callbackFailure) std::rethrow_exception(t.callbackFailure);
    News news;
    news.bytes.swap(t.pending);
    if (t.full) {
      // The buffer is empty again: curl offers the piece it kept (into the new buffer) and reads on.
      t.full = false;
      if (!t.held) curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
    news.lastByteMs = t.lastByteMs;
    news.waiting = t.waiting;
    if (t.settled()) {
      HttpResult result;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.status);
      if (t.doneCode == CURLE_OK) {
        result.end = HttpEnd::kWhole;
      } else if (std::holds_alternative<CurlTransfer::StalledRedirect>(t.redirectBody)) {
        result.failureCode = kTransferTimedOut;
        result.error = "no byte of a redirect's body arrived for too long";
      } else {
        long osErrno = 0;
        curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osErrno);
        result.failureCode = curlFailureCode(t.doneCode, osErrno, t.probe != nullptr ? t.probe->result.load() : 0);
        result.error = t.errorText[0] != '\0' ? t.errorText : curl_easy_strerror(t.doneCode);
        if (result.failureCode == kTransferNoResolver) result.error += " (the resolver cannot be reached)";
      }
      news.end = std::move(result);
    }
    return news;
  }

  Answer answer(HttpClient::Transfer transfer) override {
    const CurlTransfer& t = *transfers_.at(transfer);
    Answer answer;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) answer.length = length;
    answer.retryAfter = t.retryAfter;
    answer.contentEncoding = t.contentEncoding;
    answer.contentRange = t.contentRange;
    char* text = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text != nullptr) answer.contentType = text;
    text = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text != nullptr) answer.address = text;
    return answer;
  }

  void hold(HttpClient::Transfer transfer, bool held) override {
    CurlTransfer& t = *transfers_.at(transfer);
    t.held = held;
    if (held) {
      curl_easy_pause(t.easy, CURLPAUSE_RECV);
    } else if (!t.full) {
      curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
  }

 private:
  // curl's callbacks only note what it says; nothing that can throw runs inside them.
  static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) noexcept {
    auto* self = static_cast<CurlLibrary*>(user);
    try {
      if (what == CURL_POLL_REMOVE) {
        self->sockets_.erase(socket);
      } else {
        self->sockets_[socket] = what;
      }
    } catch (...) {
      return -1;
    }
    return 0;
  }
  static int onTimer(CURLM*, long timeoutMs, void* user) noexcept {
    auto* self = static_cast<CurlLibrary*>(user);
    self->timerDueMs_ = timeoutMs < 0 ? -1 : self->clock_.steadyMs() + timeoutMs;
    return 0;
  }

  CURL* takeEasy() {
    if (spare_.empty()) return curl_easy_init();
    CURL* easy = spare_.back();
    spare_.pop_back();
    curl_easy_reset(easy);
    return easy;
  }
  void retire(CurlTransfer& t) {
    curl_multi_remove_handle(multi_, t.easy);
    spare_.push_back(t.easy);  // it keeps its connections' state for the next transfer
    t.easy = nullptr;
  }

  HttpTimeouts timeouts_;
  std::string agent_;
  std::string trustFile_;
  SteadyClock& clock_;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;            // what every request sends
  curl_slist* compressedHeaders_ = nullptr;  // the same, with the compressed codings accepted
  std::map<HttpClient::Transfer, std::unique_ptr<CurlTransfer>> transfers_;  // in flight
  std::vector<CURL*> spare_;
  std::map<curl_socket_t, int> sockets_;  // those curl waits on, and for what (CURL_POLL_…)
  int64_t timerDueMs_ = -1;               // when curl wants to be called for its own time
};

}  // namespace

int curlFailureCode(int curlCode, long osErrno, int resolverProbe) {
  if (curlCode == CURLE_COULDNT_CONNECT && osErrno == ENETUNREACH) return kTransferNoRoute;
  if (curlCode == CURLE_COULDNT_RESOLVE_HOST && resolverProbe == EAI_AGAIN) return kTransferNoResolver;
  return kTransferFailure + curlCode;
}

CurlHttpClient::CurlHttpClient(const std::string& agent, HttpTimeouts timeouts, std::string trustFile,
                               SteadyClock& clock)
    : HttpClient(timeouts, std::make_unique<CurlLibrary>(agent, timeouts, std::move(trustFile), clock), clock) {}

std::string CurlHttpClient::trustFileFromEnvironment() {
  for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace harvalo
