// SHA-256 on Windows' CNG (see sha256.h).
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "failure.h"
#include "sha256.h"

namespace harvalo {

// Runs one CNG hash per object: the constructor opens the SHA-256 provider and creates the hash,
// add feeds it, and finish closes the calculation. State owns both handles, also when the
// constructor throws halfway, since they start as null.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    // The hash goes before the provider that it was created from.
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

namespace {
// Success and informational codes are zero or above; warnings and errors are negative.
bool ok(NTSTATUS status) { return status >= 0; }
}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!ok(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !ok(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
    throw Failure(kInternalFailure, "SHA-256: the digest cannot begin");
  }
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::add(std::string_view bytes) {
  // CNG takes at most 4 GiB at a time.
  while (!bytes.empty()) {
    // Pieces of at most 1 GiB fit a ULONG: 2.5 GiB goes in as 1, 1 and 0.5.
    const ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
    if (!ok(BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), n, 0))) {
      throw Failure(kInternalFailure, "SHA-256: the digest cannot take more bytes");
    }
    bytes.remove_prefix(n);
  }
}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  if (!ok(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    throw Failure(kInternalFailure, "SHA-256: the digest cannot end");
  }
  return digest;
}

}  // namespace harvalo
