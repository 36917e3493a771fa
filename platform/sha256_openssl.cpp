// SHA-256 on OpenSSL's libcrypto (see sha256.h).
#include "sha256.h"

#include <openssl/evp.h>

#include "failure.h"

namespace harvalo {

// Feeds the pieces into one OpenSSL digest context that State owns and frees. The constructor
// starts the digest, add extends it and finish ends it, so another digest needs another object. A
// moved-from object has no State left, so add and finish must not be called on it.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    throw Failure(kInternalFailure, "SHA-256: the digest cannot begin");
  }
}

// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::add(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) {
    throw Failure(kInternalFailure, "SHA-256: the digest cannot take more bytes");
  }
}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
    throw Failure(kInternalFailure, "SHA-256: the digest cannot end");
  }
  return digest;
}

}  // namespace harvalo
