#pragma once
// What went wrong in reading or writing an age file, as ids: the surface
// that shows it (the command line's catalog) renders them in its language.
// The class says which part of the file failed, the detail why, and the
// figure carries the one number a message needs (a work factor, a line
// number, an errno), 0 when none.

#include <cstdint>
#include <utility>
#include <variant>

namespace cipherdesk::age {

enum class FailureClass {
  kArmor,              // the ASCII armor around the file
  kHeader,             // the header's grammar, a stanza, or the payload nonce
  kHeaderMac,          // the header's MAC does not match the file key
  kNoIdentityMatches,  // no identity given opens any stanza
  kPayload,            // a payload chunk, or the way the chunks end
  kKeyText,            // a recipient, an identity, or a file of them
  kInput,              // reading the source (figure: errno)
  kOutput,             // writing the destination (figure: errno)
  kSystem,             // the cryptographic library or memory failed
};

enum class FailureDetail {
  // kArmor
  kArmorBeginLine,     // not "-----BEGIN AGE ENCRYPTED FILE-----"
  kArmorLine,          // a line of the wrong length or with a character out of place
  kArmorBase64,        // padding where none may be, or base64 that is not canonical
  kArmorEndLine,       // no "-----END AGE ENCRYPTED FILE-----" where one must be
  kArmorTrailingData,  // something other than white space after the end line
  // kHeader
  kNotAgeFile,             // the first line is not age's
  kUnsupportedVersion,     // an age file of another version
  kHeaderTruncated,        // the input ends inside the header
  kHeaderTooLong,          // the header is longer than the reader takes (figure: the limit in bytes)
  kStanzaLine,             // a line that is neither a stanza, a body line nor the MAC line
  kStanzaArgument,         // an empty argument, or a character no argument may hold
  kStanzaBody,             // a body line too long, or a stanza without its short last line
  kStanzaBase64,           // a stanza's base64 is not canonical unpadded base64
  kNoStanzas,              // a header with no stanza at all
  kMacLine,                // the "---" line is malformed
  kX25519Stanza,           // an X25519 stanza of the wrong shape
  kX25519SharedSecret,     // the share is a low-order point: the shared secret is zero
  kScryptStanza,           // an scrypt stanza of the wrong shape
  kScryptNotAlone,         // an scrypt stanza beside other stanzas
  kWorkFactorMalformed,    // the work factor is not a plain decimal number from 1 up
  kWorkFactorTooHigh,      // above the reader's limit (figure: the work factor)
  kFileKeySize,            // a wrapped file key that is not 16 bytes
  kPayloadNonceTruncated,  // the input ends before the payload's nonce does
  // kHeaderMac
  kMacMismatch,
  // kNoIdentityMatches
  kNoMatch,
  // kPayload
  kChunkAuthentication,  // a chunk's tag is wrong
  kChunkTruncated,       // a chunk shorter than its tag
  kEmptyFinalChunk,      // an empty last chunk after others
  kMissingFinalChunk,    // the chunks end without one flagged last
  kTrailingData,         // data after the last chunk
  kNoPayload,            // not even the one chunk of an empty payload
  // kKeyText (in a file of keys the figure is the line's number)
  kBech32,            // not Bech32, a checksum that fails, or mixed case
  kRecipientType,     // not an X25519 recipient (age1...)
  kIdentityType,      // not an X25519 identity (AGE-SECRET-KEY-1...)
  kKeyLength,         // the key is not 32 bytes
  kKeyFileEmpty,      // a file with no identity or recipient in it
  kNoRecipients,      // nothing to encrypt to
  kScryptWithOthers,  // a passphrase beside other recipients
  kPassphraseEmpty,
  // kInput, kOutput
  kRead,
  kWrite,
  kOpen,
  kCommit,
  // kSystem
  kCrypto,
  kRandom,
};

struct Failure {
  FailureClass failureClass;
  FailureDetail detail;
  std::int64_t figure = 0;
  friend bool operator==(const Failure&, const Failure&) = default;
};

}  // namespace cipherdesk::age

namespace cipherdesk::age {

// A value, or the failure that kept it from being made.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit, as a return value
  Result(Failure failure) : value_(failure) {}   // NOLINT
  [[nodiscard]] bool Ok() const noexcept { return std::holds_alternative<T>(value_); }
  [[nodiscard]] T& Value() { return std::get<T>(value_); }
  [[nodiscard]] const T& Value() const { return std::get<T>(value_); }
  [[nodiscard]] const Failure& Error() const { return std::get<Failure>(value_); }

 private:
  std::variant<T, Failure> value_;
};

}  // namespace cipherdesk::age
