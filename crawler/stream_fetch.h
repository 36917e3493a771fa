// A streamed video (HTTP Live Streaming, hls_playlist.h) fetched as one file: the playlist a page
// names, the variant kept and its media playlist, then its initialization section and its
// segments in order, each through the crawl's transfers (their limits in all and per server, and a
// server's manners), their bytes handed on in the stream's order as they come, never the whole
// stream held. A segment that comes before its turn waits in memory: at most kPartsInFlight parts
// are asked for at once, and no more while the bytes waiting pass `heldAhead`.
//
// The stream is given up (its `done` says why, and no further byte is handed on) when a playlist
// cannot be one file (kTransferStreamRefused), when a variant's playlist is a master again (the
// next variant is tried first), when its BANDWIDTH times its seconds would pass the download size
// limit (before a segment is asked for), when a transfer fails or answers outside 200-299, when a
// byte range is not answered with 206 and the Content-Range asked, or when the sink refuses a
// piece (the download's own refusals: its size, its kind). It comes whole when every part came.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hls_playlist.h"
#include "http_client.h"
#include "transfer_scheduler.h"

namespace harvalo {

class StreamFetch : public std::enable_shared_from_this<StreamFetch> {
 public:
  // Takes the stream's next bytes; false when the download refuses them (and the rest).
  using Sink = std::function<bool(std::string_view piece)>;
  // Runs once, at the end: whole (status 200, `address` the stream's), stopped by the sink, or
  // failed with a transfer's code.
  using Done = std::function<void(const HttpResult& result)>;

  static constexpr size_t kPartsInFlight = 4;

  // Asks for the playlist at `address` at once.
  static std::shared_ptr<StreamFetch> start(TransferScheduler& transfers, std::string address, int64_t maxBytes,
                                            size_t heldAhead, Sink sink, Done done);
  StreamFetch(TransferScheduler& transfers, std::string address, int64_t maxBytes, size_t heldAhead, Sink sink, Done done);

  // Ends every transfer of the stream; `done` does not run.
  void cancel();
  // The parts (its initialization section and segments) handed on, and all its parts: 0 of 0 until
  // its media playlist is read.
  size_t partsDone() const { return next_; }
  size_t parts() const { return parts_.size(); }

 private:
  struct Part {
    HlsSegment segment;
    TransferScheduler::Request request;
    bool asked = false;
    bool answered = false;  // its answer was checked at its first bytes
    bool done = false;
    std::string waiting;    // bytes that came before its turn
  };

  void askPlaylist(const std::string& address);
  void playlistArrived(const HttpResult& result);
  void tryVariant();
  void askParts();
  // The part's answer is what it asked for: 2xx, and for a range 206 with that Content-Range.
  bool answeredAsAsked(const Part& part, long status, const std::string& contentRange) const;
  bool receive(size_t index, std::string_view piece);
  void partArrived(size_t index, const HttpResult& result);
  // Hands on what waited of the parts whose turn has come, and the stream ends when all came.
  void moveOn();
  void fail(int code, const std::string& why);
  void end(const HttpResult& result);

  TransferScheduler& transfers_;
  std::string address_;
  int64_t maxBytes_;
  size_t heldAhead_;
  Sink sink_;
  Done done_;
  bool ended_ = false;
  std::optional<HttpResult> ending_;  // met in a receiver: the stream ends at that part's end
  bool readingVariant_ = false;       // the playlist asked for is a variant's

  std::optional<TransferScheduler::Request> playlistRequest_;
  std::string playlist_;
  bool playlistTooLong_ = false;
  std::vector<HlsVariant> variants_;  // a master's, best first; the one tried next at the front
  int64_t bandwidth_ = 0;             // of the variant read, 0 for a media playlist named itself

  std::vector<Part> parts_;
  size_t next_ = 0;      // the part whose bytes are handed on now
  size_t inFlight_ = 0;  // parts asked for and not yet arrived
  size_t held_ = 0;      // bytes waiting in memory
};

}  // namespace harvalo
