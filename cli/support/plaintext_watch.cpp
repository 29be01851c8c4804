/*
 * Forwards a decryption's output while observing it. PlaintextWatch::Write sends the bytes to the
 * stream behind, then gives the accepted part to the check and, when there is one, to the
 * PlaintextDigest. The digest remembers any failure until Finish, so Add needs no result of its
 * own.
 */
#include "cli/support/plaintext_watch.h"

#include <openssl/evp.h>

#include <span>

namespace cipherdesk::cli {

PlaintextDigest::PlaintextDigest() : context_(EVP_MD_CTX_new()) {
  failed_ = context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1;
}

// EVP_MD_CTX_free accepts null, so a failed allocation needs no special case.
PlaintextDigest::~PlaintextDigest() { EVP_MD_CTX_free(context_); }

void PlaintextDigest::Add(const void* bytes, std::size_t count) {
  if (!failed_ && !finished_ && EVP_DigestUpdate(context_, bytes, count) != 1) failed_ = true;
}

std::optional<PlaintextDigest::Value> PlaintextDigest::Finish() {
  Value value{};
  unsigned length = 0;
  const bool computed =
      !failed_ && !finished_ && EVP_DigestFinal_ex(context_, value.data(), &length) == 1 && length == value.size();
  // Set whatever the outcome: a finalised context must not be updated or finalised again, so later
  // Adds are ignored and a second Finish gives nullopt.
  finished_ = true;
  if (!computed) return std::nullopt;
  return value;
}

PlaintextWatch::PlaintextWatch(std::unique_ptr<TStream> behind, sense::ConcurrentCheck& check, PlaintextDigest* digest)
    : behind_(std::move(behind)), check_(check), digest_(digest) {}

std::int32_t PlaintextWatch::Read(void* /*buffer*/, std::int32_t /*count*/) { return 0; }

std::int32_t PlaintextWatch::Write(const void* buffer, std::int32_t count) {
  if (buffer == nullptr || count <= 0) return 0;
  // Without a stream behind, the full count is taken as written, so the check and the digest see
  // the same bytes as in a real run.
  const std::int32_t passed = behind_ ? behind_->Write(buffer, count) : count;
  if (passed <= 0) return passed;
  // Only the accepted bytes are fed: if 60 of 100 were taken, a caller that writes the other 40
  // again does not have them counted twice.
  check_.Feed(std::span(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(passed)));
  if (digest_ != nullptr) digest_->Add(buffer, static_cast<std::size_t>(passed));
  written_ += passed;
  return passed;
}

std::int32_t PlaintextWatch::Position() const { return written_; }

std::int32_t PlaintextWatch::Size() const { return written_; }

bool PlaintextWatch::WriteOut() { return !behind_ || behind_->WriteOut(); }

}  // namespace cipherdesk::cli
