// The crawler's failure policy: which codes are skipped and which end the run, the message that
// ends it, and what a C++ failure that is not ours counts as.
#include "failure_policy.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "crawler_texts.h"
#include "failure.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

TEST(FailurePolicyTest, SkipClasses) {
  struct Case {
    int code;
    bool skipped;
  } cases[] = {{13, true},   {14, true},    {51, true},   {52, true},   {53, true},  {76, true},   {1000, true},
               {35750, true}, {35778, true}, {0, false},   {6, false},   {7, false},  {9, false},   {58, false},
               {61, false},   {62, false},   {63, false},  {70, false},  {75, false}, {999, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(isSkipped(c.code), c.skipped) << c.code;
}

TEST(FailurePolicyTest, ASkippedFailureLeavesWhatItWasToSetAndAnotherEndsTheRunWithItsMessage) {
  ScriptedPlatform platform;
  int closes = 0;
  FailurePolicy policy(platform, platform, [&] { ++closes; });
  int value = 1;
  EXPECT_EQ(policy.attempt([&] { value = 2; }), Attempt::kDone);
  EXPECT_EQ(policy.attempt([&] {
              throw Failure(kFileNotFound, "a missing file");
              value = 3;
            }),
            Attempt::kSkipped);
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(closes, 0);

  // The end of the run is a value the caller must act on, not an exception.
  EXPECT_EQ(policy.attempt([] { throw Failure(kInputPastEnd, "a short file"); }), Attempt::kRunEnds);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, u" 62 予期しないエラーです、再起動して続きから取り込願います。");
  EXPECT_EQ(platform.messages[0].title, u"エラー");
  EXPECT_EQ(closes, 1);
}

// Which transfer failures say that no page can be fetched now: only these end a run (and only
// while the system does not say it is online); every other is the page's or the file's own.
TEST(FailurePolicyTest, TheTroubleEachTransferFailureTells) {
  struct Case {
    int code;
    TransferTrouble trouble;
  } cases[] = {
      {kTransferNoRoute, TransferTrouble::kNoNetwork},
      {kTransferNoResolver, TransferTrouble::kNoNetwork},
      {kTransferCouldNotResolve, TransferTrouble::kOwn},
      {kTransferUnreachable, TransferTrouble::kOwn},
      {kTransferTimedOut, TransferTrouble::kOwn},
      {kTransferErrorAnswer, TransferTrouble::kOwn},
      {kTransferUntrustedCertificate, TransferTrouble::kUntrustedCertificate},
      {kTransferUnreadableTrustFile, TransferTrouble::kUnreadableTrustFile},
      {kDiskFull, TransferTrouble::kOwn},
  };
  for (const Case& c : cases) EXPECT_EQ(troubleOf(c.code), c.trouble) << c.code;
  ScriptedPlatform platform;
  FailurePolicy policy(platform, platform, [] {});
  for (Connectivity state : {Connectivity::kUnknown, Connectivity::kOffline}) {
    platform.networkState = state;
    EXPECT_EQ(policy.endingTrouble(kTransferNoRoute), std::u16string(kNoNetwork));
  }
  platform.networkState = Connectivity::kOnline;
  EXPECT_FALSE(policy.endingTrouble(kTransferNoResolver).has_value());  // the server's fault, then
  EXPECT_TRUE(policy.endingTrouble(kTransferUnreadableTrustFile).has_value());
  EXPECT_FALSE(policy.endingTrouble(kTransferUntrustedCertificate).has_value());
  EXPECT_FALSE(policy.endingTrouble(kTransferCouldNotResolve).has_value());
}

TEST(FailurePolicyTest, CodesOfFailuresThatAreNotOurs) {
  auto codeOf = [](auto thrown) { return FailurePolicy::codeOf(std::make_exception_ptr(thrown)); };
  EXPECT_EQ(codeOf(Failure(kDiskFull, "x")), kDiskFull);
  EXPECT_EQ(codeOf(std::bad_alloc()), 7);  // out of memory: reported, not skipped
  EXPECT_EQ(codeOf(std::runtime_error("x")), kInternalFailure);
}

}  // namespace
}  // namespace harvalo
