// SHA-256 from the platform's library: the standard's test vectors, whole and in pieces.
#include "sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace harvalo {
namespace {

// Two lower-case digits for each byte, high half first, to match the spelling in the table below:
// 0xe3 gives "e3".
std::string hex(const Sha256::Digest& digest) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

TEST(Sha256Test, TheStandardsVectorsWholeAndInPieces) {
  const std::string million(1000000, 'a');
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // A failure prints the input's length, which tells the cases apart without a million letters.
    EXPECT_EQ(hex(Sha256::of(c.bytes)), c.digest) << c.bytes.size();
    Sha256 pieces;
    // 7001 is no multiple of SHA-256's 64-byte block, so pieces end inside blocks; the million
    // bytes take 143 adds, the last of 5858. The empty input gets no add at all before finish().
    for (size_t at = 0; at < c.bytes.size(); at += 7001) pieces.add(std::string_view(c.bytes).substr(at, 7001));
    EXPECT_EQ(hex(pieces.finish()), c.digest) << c.bytes.size();
  }
}

}  // namespace
}  // namespace harvalo
