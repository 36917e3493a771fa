// HttpClient on libcurl (see http_curl.h). The transfers are driven from our own loop: curl only
// stores arriving bytes in a buffer of their transfer from its callbacks, and everything that
// might throw (handing the bytes on, processing window events) runs outside curl, between two
// steps.
#include "http_curl.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <map>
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

// One transfer in flight.
struct CurlTransfer {
  CURL* easy = nullptr;
  HttpClient::Receiver receive;
  std::string wire;
  // Filled by curl's callbacks during a step, emptied by the loop after it.
  std::string pending;
  int64_t lastByteMs = 0;
  // A failure inside a callback (no room for the bytes): the transfer is ended there and the
  // failure thrown once curl has returned.
  std::exception_ptr callbackFailure;
  // curl's own words for what went wrong.
  char errorText[CURL_ERROR_SIZE] = {};
  bool done = false;  // curl has ended it, with doneCode
  CURLcode doneCode = CURLE_OK;

  static size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* self = static_cast<CurlTransfer*>(user);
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
    static_cast<CurlTransfer*>(user)->lastByteMs = nowMs();
    return size * count;
  }
};

}  // namespace

struct CurlHttpClient::State {
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  HttpTimeouts timeouts;
  std::string agent;
  std::string trustFile;
  std::map<HttpClient::Transfer, std::unique_ptr<CurlTransfer>> transfers;  // in flight
  std::vector<HttpClient::Ended> endedEarly;  // transfers that could not be started
  std::vector<CURL*> spare;                   // easy handles to reuse (they keep their connections' state)
  HttpClient::Transfer next = 1;

  CURL* takeEasy() {
    if (spare.empty()) return curl_easy_init();
    CURL* easy = spare.back();
    spare.pop_back();
    curl_easy_reset(easy);
    return easy;
  }
  void retire(CurlTransfer& t) {
    curl_multi_remove_handle(multi, t.easy);
    spare.push_back(t.easy);
    t.easy = nullptr;
  }
  HttpResult finish(CurlTransfer& t, CURLcode code) {
    HttpResult result;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.status);
    if (code == CURLE_OK) {
      result.complete = true;
    } else {
      result.failureCode = kTransferFailure + static_cast<int>(code);
      result.error = t.errorText[0] != '\0' ? t.errorText : curl_easy_strerror(code);
    }
    retire(t);
    return result;
  }
};

CurlHttpClient::CurlHttpClient(const std::string& agent, HttpTimeouts timeouts, std::string trustFile)
    : state_(std::make_unique<State>()) {
  initializeCurlOnce();
  state_->timeouts = timeouts;
  state_->agent = agent;
  state_->trustFile = std::move(trustFile);
  state_->multi = curl_multi_init();
  if (state_->multi == nullptr) throw Failure(kInternalFailure, "start the HTTP library");
  state_->headers = curl_slist_append(state_->headers, "Cache-Control: no-cache");
  state_->headers = curl_slist_append(state_->headers, "Pragma: no-cache");
}

CurlHttpClient::~CurlHttpClient() {
  for (auto& [id, t] : state_->transfers) state_->retire(*t);
  for (CURL* easy : state_->spare) curl_easy_cleanup(easy);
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

HttpClient::Transfer CurlHttpClient::start(const std::string& address, Receiver receive) {
  State& s = *state_;
  const HttpClient::Transfer id = s.next++;
  auto t = std::make_unique<CurlTransfer>();
  t->receive = std::move(receive);
  t->wire = wireAddress(address);
  t->lastByteMs = nowMs();
  t->easy = s.takeEasy();
  CURL* easy = t->easy;
  // The options that safety rests on: which schemes are fetched, where redirects may lead, that
  // a transfer cannot hold the crawl for ever, and that certificates verify against the right
  // store. A refused one fails the transfer.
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
    curl_easy_setopt(easy, CURLOPT_USERAGENT, s.agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, s.headers);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, s.timeouts.connectMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
  }
  if (refused == CURLE_OK && curl_multi_add_handle(s.multi, easy) != CURLM_OK) refused = CURLE_FAILED_INIT;
  if (refused != CURLE_OK) {
    HttpResult result;
    result.failureCode = kTransferFailure + static_cast<int>(refused);
    result.error = std::string("the transfer cannot be made safe: ") + curl_easy_strerror(refused);
    if (easy != nullptr) s.spare.push_back(easy);
    s.endedEarly.push_back({id, result});
    return id;
  }
  s.transfers.emplace(id, std::move(t));
  return id;
}

void CurlHttpClient::cancel(Transfer transfer) {
  forgetEnded(state_->endedEarly, transfer);  // one that could not start is not reported either
  auto found = state_->transfers.find(transfer);
  if (found == state_->transfers.end()) return;
  state_->retire(*found->second);
  state_->transfers.erase(found);
}

size_t CurlHttpClient::inFlight() const { return state_->transfers.size(); }

std::vector<HttpClient::Ended> CurlHttpClient::step(int waitMs) {
  State& s = *state_;
  std::vector<Ended> ended;
  ended.swap(s.endedEarly);
  auto perform = [&] {
    int running = 0;
    curl_multi_perform(s.multi, &running);
  };
  // Hands on what arrived, transfer by transfer, outside curl; ends those that are done.
  auto deliver = [&]() -> bool {
    bool moved = false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(s.multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      for (auto& [id, t] : s.transfers) {
        if (t->easy == message->easy_handle) {
          t->done = true;
          t->doneCode = message->data.result;
        }
      }
    }
    for (auto it = s.transfers.begin(); it != s.transfers.end();) {
      CurlTransfer& t = *it->second;
      const Transfer id = it->first;
      bool keep = true;
      try {
        if (t.callbackFailure) std::rethrow_exception(t.callbackFailure);
        if (!t.pending.empty()) {
          moved = true;
          std::string piece;
          piece.swap(t.pending);
          keep = t.receive(piece);
        }
      } catch (...) {
        s.retire(t);
        s.transfers.erase(it);
        throw;
      }
      if (!keep) {
        HttpResult result;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.status);
        result.stopped = true;
        s.retire(t);
        ended.push_back({id, result});
      } else if (t.done) {
        ended.push_back({id, s.finish(t, t.doneCode)});
      } else if (nowMs() - t.lastByteMs > s.timeouts.stallMs) {
        ended.push_back({id, s.finish(t, CURLE_OPERATION_TIMEDOUT)});
      } else {
        ++it;
        continue;
      }
      moved = true;
      it = s.transfers.erase(it);
    }
    return moved;
  };
  perform();
  const bool moved = deliver();
  if (!moved && ended.empty() && !s.transfers.empty() && waitMs > 0) {
    curl_multi_poll(s.multi, nullptr, 0, waitMs, nullptr);
    perform();
    deliver();
  }
  return ended;
}

}  // namespace harvalo
