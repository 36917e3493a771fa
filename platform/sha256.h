// SHA-256 of bytes that arrive in pieces, from the platform's maintained library: OpenSSL's
// libcrypto here, CNG (bcrypt) on Windows. The crawler uses it to know a downloaded body it has
// kept before.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace harvalo {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  // A failure of the library (no memory) throws a Failure with kInternalFailure.
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(std::string_view bytes);
  // The digest of every byte added since the start; nothing may be added after it.
  Digest finish();

  static Digest of(std::string_view bytes) {
    Sha256 sha;
    sha.add(bytes);
    return sha.finish();
  }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace harvalo
