// HttpClient on libcurl (see http_curl.h). The transfer is driven from our own loop: curl only
// stores arriving bytes in a buffer from its callbacks, and everything that might throw (handing
// the bytes on, processing window events) runs outside curl, between two steps of the transfer.
#include "http_curl.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "failure.h"
#include "http_address.h"

namespace harvalo {
namespace {

void initializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct CurlHttpClient::State {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpTimeouts timeouts;
  std::string agent;
  std::string trustFile;
  // Filled by curl's callbacks during a step, emptied by the loop after it.
  std::string pending;
  int64_t lastByteMs = 0;
  // A failure inside a callback (no room for the bytes): the transfer is ended there and the
  // failure thrown once curl has returned.
  std::exception_ptr callbackFailure;
  // curl's own words for what went wrong.
  char errorText[CURL_ERROR_SIZE] = {};

  static size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* self = static_cast<State*>(user);
    try {
      self->pending.append(data, size * count);
    } catch (...) {
      self->callbackFailure = std::current_exception();
      return CURL_WRITEFUNC_ERROR;
    }
    self->lastByteMs = nowMs();
    return size * count;
  }
  static size_t onHeader(char*, size_t size, size_t count, void* user) noexcept {
    static_cast<State*>(user)->lastByteMs = nowMs();
    return size * count;
  }
};

CurlHttpClient::CurlHttpClient(const std::string& agent, HttpTimeouts timeouts, std::string trustFile)
    : state_(std::make_unique<State>()) {
  initializeCurlOnce();
  state_->timeouts = timeouts;
  state_->agent = agent;
  state_->trustFile = std::move(trustFile);
  state_->multi = curl_multi_init();
  state_->easy = curl_easy_init();
  if (state_->multi == nullptr || state_->easy == nullptr) throw Failure(kInternalFailure, "start the HTTP library");
  state_->headers = curl_slist_append(state_->headers, "Cache-Control: no-cache");
  state_->headers = curl_slist_append(state_->headers, "Pragma: no-cache");
}

CurlHttpClient::~CurlHttpClient() {
  curl_easy_cleanup(state_->easy);
  curl_multi_cleanup(state_->multi);
  curl_slist_free_all(state_->headers);
}

std::string CurlHttpClient::trustFileFromEnvironment() {
  for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

HttpResult CurlHttpClient::fetch(const std::string& address, const std::function<bool(std::string_view)>& receive,
                                 const std::function<void()>& wait) {
  State& s = *state_;
  CURL* easy = s.easy;
  curl_easy_reset(easy);
  const std::string wire = wireAddress(address);
  HttpResult result;
  // The options that safety rests on: which schemes are fetched, where redirects may lead, that
  // a transfer cannot hold the crawl for ever, and that certificates verify against the right
  // store. A refused one fails the transfer.
  CURLcode refused = CURLE_OK;
  auto require = [&refused](CURLcode code) {
    if (refused == CURLE_OK && code != CURLE_OK) refused = code;
  };
  require(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, s.errorText));
  require(curl_easy_setopt(easy, CURLOPT_URL, wire.c_str()));
  require(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  require(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  require(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  require(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, s.timeouts.maxRedirects));
  require(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, s.timeouts.lowSpeedBytesPerSecond));
  require(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, s.timeouts.lowSpeedSeconds));
  require(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  require(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!s.trustFile.empty()) {
    // Only the certificates of the trust file, not the system's folder of them beside it.
    require(curl_easy_setopt(easy, CURLOPT_CAINFO, s.trustFile.c_str()));
    require(curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr));
  }
  if (refused != CURLE_OK) {
    result.failureCode = kTransferFailure + static_cast<int>(refused);
    result.error = std::string("the transfer cannot be made safe: ") + curl_easy_strerror(refused);
    return result;
  }
  curl_easy_setopt(easy, CURLOPT_USERAGENT, s.agent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, s.headers);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, s.timeouts.connectMs);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &State::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &s);
  s.pending.clear();
  s.lastByteMs = nowMs();
  s.callbackFailure = nullptr;
  s.errorText[0] = '\0';

  if (curl_multi_add_handle(s.multi, easy) != CURLM_OK) {
    result.failureCode = kTransferFailure + CURLE_FAILED_INIT;
    result.error = "cannot start the transfer";
    return result;
  }
  bool done = false;
  CURLcode code = CURLE_OK;
  try {
    for (;;) {
      int running = 0;
      curl_multi_perform(s.multi, &running);
      if (s.callbackFailure) std::rethrow_exception(s.callbackFailure);
      if (!s.pending.empty()) {
        std::string piece;
        piece.swap(s.pending);
        if (!receive(piece)) {
          result.stopped = true;
          break;
        }
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(s.multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          done = true;
          code = message->data.result;
        }
      }
      if (done) break;
      if (nowMs() - s.lastByteMs > s.timeouts.stallMs) {
        code = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      wait();
      curl_multi_poll(s.multi, nullptr, 0, 10, nullptr);
    }
  } catch (...) {
    curl_multi_remove_handle(s.multi, easy);
    s.pending.clear();
    throw;
  }
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  curl_multi_remove_handle(s.multi, easy);
  s.pending.clear();
  if (result.stopped) return result;
  if (done && code == CURLE_OK) {
    result.complete = true;
  } else {
    result.failureCode = kTransferFailure + static_cast<int>(code);
    result.error = s.errorText[0] != '\0' ? s.errorText : curl_easy_strerror(code);
  }
  return result;
}

}  // namespace harvalo
