// A streamed video fetched as one file (see stream_fetch.h).
#include "stream_fetch.h"

#include <charconv>

#include "failure.h"

namespace harvalo {
namespace {

HttpResult failed(int code, const std::string& why) {
  HttpResult result;
  result.end = HttpEnd::kFailed;
  result.failureCode = code;
  result.error = why;
  return result;
}

// "bytes FIRST-LAST/TOTAL" (or ".../*"): FIRST and LAST.
bool rangeOf(std::string_view header, int64_t& first, int64_t& last) {
  constexpr std::string_view kBytes = "bytes ";
  if (header.substr(0, kBytes.size()) != kBytes) return false;
  header.remove_prefix(kBytes.size());
  const size_t dash = header.find('-'), slash = header.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
  const std::string_view a = header.substr(0, dash), b = header.substr(dash + 1, slash - dash - 1);
  return std::from_chars(a.data(), a.data() + a.size(), first).ptr == a.data() + a.size() &&
         std::from_chars(b.data(), b.data() + b.size(), last).ptr == b.data() + b.size() && !a.empty() && !b.empty();
}

}  // namespace

std::shared_ptr<StreamFetch> StreamFetch::start(TransferScheduler& transfers, std::string address, int64_t maxBytes,
                                                size_t heldAhead, Sink sink, Done done) {
  auto stream = std::make_shared<StreamFetch>(transfers, std::move(address), maxBytes, heldAhead, std::move(sink),
                                              std::move(done));
  stream->askPlaylist(stream->address_);
  return stream;
}

StreamFetch::StreamFetch(TransferScheduler& transfers, std::string address, int64_t maxBytes, size_t heldAhead,
                         Sink sink, Done done)
    : transfers_(transfers), address_(std::move(address)), maxBytes_(maxBytes), heldAhead_(heldAhead),
      sink_(std::move(sink)), done_(std::move(done)) {}

void StreamFetch::cancel() {
  ended_ = true;
  if (playlistRequest_) transfers_.cancel(*playlistRequest_);
  playlistRequest_.reset();
  for (Part& part : parts_) {
    if (part.asked && !part.done) transfers_.cancel(part.request);
  }
}

void StreamFetch::askPlaylist(const std::string& address) {
  playlist_.clear();
  playlistTooLong_ = false;
  const std::weak_ptr<StreamFetch> weak = weak_from_this();
  playlistRequest_ = transfers_.request(
      address, TransferScheduler::Priority::kPageInHand,
      [weak](std::string_view piece) {
        const std::shared_ptr<StreamFetch> self = weak.lock();
        if (!self || self->ended_) return false;
        if (self->playlist_.size() + piece.size() > kMostPlaylistBytes) {
          self->playlistTooLong_ = true;
          return false;
        }
        self->playlist_.append(piece);
        return true;
      },
      [weak, address](const HttpResult& result) {
        const std::shared_ptr<StreamFetch> self = weak.lock();
        if (!self || self->ended_) return;
        self->playlistRequest_.reset();
        HttpResult r = result;
        if (r.address.empty()) r.address = address;
        self->playlistArrived(r);
      },
      HttpAsk());
}

void StreamFetch::playlistArrived(const HttpResult& result) {
  if (playlistTooLong_) return fail(kTransferStreamRefused, "a playlist longer than one is read");
  if (!result.complete()) return fail(result.failureCode != 0 ? result.failureCode : kTransferFailure, result.error);
  if (!isSuccessStatus(result.status)) return fail(kTransferErrorAnswer, "a playlist's error answer");
  const HlsPlaylist playlist = readHlsPlaylist(playlist_, result.address);
  playlist_.clear();
  if (const auto* refusal = std::get_if<HlsRefusal>(&playlist)) {
    return fail(kTransferStreamRefused, "a stream that cannot be one file (" + std::to_string(static_cast<int>(*refusal)) + ")");
  }
  if (const auto* master = std::get_if<HlsMaster>(&playlist)) {
    // The master the page named gives the variants; a variant that is a master again is passed over.
    if (!readingVariant_) variants_ = master->variants;
    return tryVariant();
  }
  const HlsMedia& media = std::get<HlsMedia>(playlist);
  // A stream too large to keep is passed over before a segment is asked for.
  if (bandwidth_ > 0 && static_cast<double>(bandwidth_) / 8 * media.seconds() > static_cast<double>(maxBytes_)) {
    return fail(kTransferFailure, "a stream longer than a download may be");
  }
  if (media.map) parts_.push_back(Part{*media.map, {}, false, false, false, {}});
  for (const HlsSegment& segment : media.segments) parts_.push_back(Part{segment, {}, false, false, false, {}});
  askParts();
}

void StreamFetch::tryVariant() {
  if (variants_.empty()) return fail(kTransferStreamRefused, "no variant of the stream is one file");
  const HlsVariant variant = variants_.front();
  variants_.erase(variants_.begin());
  readingVariant_ = true;
  bandwidth_ = variant.bandwidth;
  askPlaylist(variant.address);
}

void StreamFetch::askParts() {
  while (!ended_ && inFlight_ < kPartsInFlight && held_ <= heldAhead_) {
    size_t index = next_;
    while (index < parts_.size() && parts_[index].asked) ++index;
    if (index == parts_.size()) return;
    Part& part = parts_[index];
    part.asked = true;
    ++inFlight_;
    HttpAsk ask;
    if (part.segment.range) ask = ask.withRange({part.segment.range->offset, part.segment.range->length});
    const std::weak_ptr<StreamFetch> weak = weak_from_this();
    part.request = transfers_.request(
        part.segment.address, TransferScheduler::Priority::kPageInHand,
        [weak, index](std::string_view piece) {
          const std::shared_ptr<StreamFetch> self = weak.lock();
          return self && !self->ended_ && self->receive(index, piece);
        },
        [weak, index](const HttpResult& result) {
          const std::shared_ptr<StreamFetch> self = weak.lock();
          if (self && !self->ended_) self->partArrived(index, result);
        },
        ask);
  }
}

bool StreamFetch::answeredAsAsked(const Part& part, long status, const std::string& contentRange) const {
  if (!part.segment.range) return isSuccessStatus(status);
  int64_t first = 0, last = 0;
  return status == 206 && rangeOf(contentRange, first, last) && first == part.segment.range->offset &&
         last == part.segment.range->offset + part.segment.range->length - 1;
}

bool StreamFetch::receive(size_t index, std::string_view piece) {
  // (The stream ends at this part's end, out of the transfers' hands: a receiver ends no other.)
  if (ending_) return false;
  Part& part = parts_[index];
  if (!part.answered) {
    part.answered = true;
    if (!answeredAsAsked(part, transfers_.status(part.request), transfers_.contentRange(part.request))) {
      ending_ = failed(part.segment.range ? kTransferStreamRefused : kTransferErrorAnswer,
                       "stream " + address_ + ": " + (part.segment.range ? "a range not answered as asked" : "a segment's error answer"));
      return false;
    }
  }
  if (index == next_) {
    if (!sink_(piece)) {
      ending_ = HttpResult{};
      ending_->end = HttpEnd::kStopped;
      return false;
    }
    return true;
  }
  part.waiting.append(piece);
  held_ += piece.size();
  return true;
}

void StreamFetch::partArrived(size_t index, const HttpResult& result) {
  Part& part = parts_[index];
  --inFlight_;
  if (ending_) return end(*ending_);
  if (!result.complete()) return fail(result.failureCode != 0 ? result.failureCode : kTransferFailure, result.error);
  if (!part.answered && !answeredAsAsked(part, result.status, result.contentRange)) {
    return fail(part.segment.range ? kTransferStreamRefused : kTransferErrorAnswer, "a part not answered as asked");
  }
  part.answered = true;
  part.done = true;
  moveOn();
}

void StreamFetch::moveOn() {
  while (!ended_ && next_ < parts_.size()) {
    Part& part = parts_[next_];
    if (!part.waiting.empty()) {
      std::string waiting;
      waiting.swap(part.waiting);
      held_ -= waiting.size();
      if (!sink_(waiting)) {
        HttpResult stopped;
        stopped.end = HttpEnd::kStopped;
        return end(stopped);
      }
    }
    if (!part.done) break;
    ++next_;
  }
  if (ended_) return;
  if (next_ == parts_.size()) {
    HttpResult whole;
    whole.end = HttpEnd::kWhole;
    whole.status = 200;
    whole.address = address_;
    return end(whole);
  }
  askParts();
}

void StreamFetch::fail(int code, const std::string& why) { end(failed(code, "stream " + address_ + ": " + why)); }

void StreamFetch::end(const HttpResult& result) {
  if (ended_) return;
  cancel();
  const Done done = std::move(done_);
  if (done) done(result);
}

}  // namespace harvalo
