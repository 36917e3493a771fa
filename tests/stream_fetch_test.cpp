// A streamed video fetched as one file through the crawl's transfers, on the scripted HTTP client:
// the variant kept, its parts handed on in order whatever order they come in, byte ranges, and
// every way a stream is given up.
#include "stream_fetch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "failure.h"
#include "scripted_http_client.h"

namespace harvalo {
namespace {

const std::string s = "https://v.example/v/";

struct Fetched {
  std::string bytes;
  std::optional<HttpResult> result;
  size_t parts = 0;
};

class StreamFetchTest : public ::testing::Test {
 protected:
  // Fetches the stream at `address` with the scheduler's limits, stepping until it ends; the sink
  // refuses past `refuseAfter` bytes.
  Fetched fetch(const std::string& address, TransferScheduler::Limits limits = {8, 4}, int64_t maxBytes = 1 << 30,
                size_t refuseAfter = SIZE_MAX) {
    TransferScheduler transfers(http, limits);
    Fetched f;
    auto stream = StreamFetch::start(
        transfers, address, maxBytes, 1 << 20,
        [&](std::string_view piece) {
          if (f.bytes.size() + piece.size() > refuseAfter) return false;
          f.bytes.append(piece);
          return true;
        },
        [&](const HttpResult& r) { f.result = r; });
    for (int i = 0; i < 10000 && !f.result; ++i) transfers.step(0);
    f.parts = stream->partsDone();
    EXPECT_TRUE(transfers.idle());  // nothing of it left in flight
    return f;
  }
  void serve(const std::string& path, std::string body, int waitSteps = 0) { http.answers[s + path] = {std::move(body), 0, waitSteps}; }
  // A media playlist of `segments` (name, seconds), its map first when given.
  static std::string media(const std::vector<std::string>& segments, const std::string& map = "") {
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    if (!map.empty()) text += "#EXT-X-MAP:URI=\"" + map + "\"\n";
    for (const std::string& segment : segments) text += "#EXTINF:2,\n" + segment + "\n";
    return text + "#EXT-X-ENDLIST\n";
  }

  ScriptedHttpClient http;
};

// The best variant's map and segments, joined in order, though later parts come first; one at a
// time the same.
TEST_F(StreamFetchTest, TheBestVariantComesAsOneFileInOrder) {
  serve("master.m3u8",
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=854x480\n480/i.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=4000000,RESOLUTION=1920x1080\n1080/i.m3u8\n");
  serve("1080/i.m3u8", media({"s0.m4s", "s1.m4s", "s2.m4s", "s3.m4s", "s4.m4s", "s5.m4s"}, "init.mp4"));
  serve("1080/init.mp4", "INIT", 9);
  for (int i = 0; i < 6; ++i) serve("1080/s" + std::to_string(i) + ".m4s", std::string(size_t(1000 + i), char('a' + i)), 8 - i);
  std::string whole = "INIT";
  for (int i = 0; i < 6; ++i) whole += std::string(size_t(1000 + i), char('a' + i));
  for (const TransferScheduler::Limits limits : {TransferScheduler::Limits{1, 1}, TransferScheduler::Limits{8, 4}}) {
    SCOPED_TRACE(limits.total);
    http.requests.clear();
    http.mostInFlight = 0;
    const Fetched f = fetch(s + "master.m3u8", limits);
    ASSERT_TRUE(f.result);
    EXPECT_TRUE(f.result->complete());
    EXPECT_EQ(f.result->status, 200);
    EXPECT_EQ(f.bytes, whole);
    EXPECT_EQ(f.parts, 7u);
    EXPECT_EQ(std::count(http.requests.begin(), http.requests.end(), s + "480/i.m3u8"), 0);
    EXPECT_LE(http.mostInFlight, std::min<size_t>(static_cast<size_t>(limits.total), StreamFetch::kPartsInFlight));
  }
}

// One file cut by byte ranges: each range asked for by itself and answered with 206; a server that
// answers a range with the whole file gives the stream up.
TEST_F(StreamFetchTest, ByteRangesAreAskedAndMustBeAnsweredAsAsked) {
  std::string file;
  for (int i = 0; i < 300; ++i) file.push_back(static_cast<char>(i % 251));
  serve("one.ts", file);
  serve("ranges.m3u8", "#EXTM3U\n#EXTINF:2,\n#EXT-X-BYTERANGE:100@0\none.ts\n#EXTINF:2,\n#EXT-X-BYTERANGE:150\none.ts\n"
                       "#EXTINF:1,\n#EXT-X-BYTERANGE:50\none.ts\n#EXT-X-ENDLIST\n");
  Fetched f = fetch(s + "ranges.m3u8");
  ASSERT_TRUE(f.result);
  EXPECT_TRUE(f.result->complete());
  EXPECT_EQ(f.bytes, file);
  ASSERT_EQ(http.asks.size(), 4u);
  EXPECT_FALSE(http.asks[0].range);
  EXPECT_EQ(http.asks[2].range->offset, 100);
  EXPECT_EQ(http.asks[2].range->length, 150);
  http.answers[s + "one.ts"].answersRanges = false;
  f = fetch(s + "ranges.m3u8");
  ASSERT_TRUE(f.result);
  EXPECT_EQ(f.result->failureCode, kTransferStreamRefused);
  EXPECT_TRUE(f.bytes.empty());
}

// A variant that is a master again is passed over for the next; the streams that cannot be one
// file, a too large one (before any segment), a failed or refused segment, and the sink's refusal.
TEST_F(StreamFetchTest, WhatGivesAStreamUp) {
  serve("seg.ts", "TS");
  serve("bad.ts", "");
  http.answers[s + "bad.ts"].status = 404;
  serve("fails.ts", "half");
  http.answers[s + "fails.ts"].failureCode = kTransferTimedOut;
  serve("good.m3u8", media({"seg.ts", "seg.ts"}));
  serve("nested.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ngood.m3u8\n");
  serve("master.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=9\nnested.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=5\ngood.m3u8\n");
  serve("live.m3u8", "#EXTM3U\n#EXTINF:2,\nseg.ts\n");
  serve("key.m3u8", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:2,\nseg.ts\n#EXT-X-ENDLIST\n");
  serve("apart.m3u8", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"x\",DEFAULT=YES,URI=\"a.m3u8\"\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\ngood.m3u8\n");
  serve("big.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=80000\ngood.m3u8\n");  // 10000 bytes a second, 4 s
  serve("with-bad.m3u8", media({"seg.ts", "bad.ts"}));
  serve("with-fail.m3u8", media({"seg.ts", "fails.ts"}));
  serve("page.html", "<html>not a playlist</html>");
  const struct {
    const char* path;
    int64_t maxBytes;
    size_t refuseAfter;
    HttpEnd end;
    int code;
    const char* bytes;
  } cases[] = {
      {"master.m3u8", 1 << 30, SIZE_MAX, HttpEnd::kWhole, 0, "TSTS"},
      {"live.m3u8", 1 << 30, SIZE_MAX, HttpEnd::kFailed, kTransferStreamRefused, ""},
      {"key.m3u8", 1 << 30, SIZE_MAX, HttpEnd::kFailed, kTransferStreamRefused, ""},
      {"apart.m3u8", 1 << 30, SIZE_MAX, HttpEnd::kFailed, kTransferStreamRefused, ""},
      {"page.html", 1 << 30, SIZE_MAX, HttpEnd::kFailed, kTransferStreamRefused, ""},
      {"big.m3u8", 39999, SIZE_MAX, HttpEnd::kFailed, kTransferFailure, ""},
      {"big.m3u8", 40000, SIZE_MAX, HttpEnd::kWhole, 0, "TSTS"},
      {"with-bad.m3u8", 1 << 30, SIZE_MAX, HttpEnd::kFailed, kTransferErrorAnswer, "TS"},
      // What came of the part in turn was handed on; the download gives its part file up.
      {"with-fail.m3u8", 1 << 30, SIZE_MAX, HttpEnd::kFailed, kTransferTimedOut, "TShalf"},
      {"good.m3u8", 1 << 30, 3, HttpEnd::kStopped, 0, "TS"},
      {"missing.m3u8", 1 << 30, SIZE_MAX, HttpEnd::kFailed, kTransferUnreachable, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    http.requests.clear();
    const Fetched f = fetch(s + c.path, {8, 4}, c.maxBytes, c.refuseAfter);
    ASSERT_TRUE(f.result);
    EXPECT_EQ(f.result->end, c.end) << f.result->error;
    EXPECT_EQ(f.result->failureCode, c.code) << f.result->error;
    EXPECT_EQ(f.bytes, c.bytes);
    if (c.maxBytes == 39999) {
      EXPECT_EQ(std::count(http.requests.begin(), http.requests.end(), s + "seg.ts"), 0);  // none asked
    }
  }
}

}  // namespace
}  // namespace harvalo
