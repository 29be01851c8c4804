#pragma once
// One RSA private key written by another program, recognised by its content
// and read with OpenSSL's own decoders: the platform's PRIVATEKEYBLOB (what
// CryptExportKey writes for a private key) and PVK file (plain or
// passphrase-protected), or PEM or DER PKCS #8 (plain or encrypted) or
// PKCS #1. Keys of RsaKeyPair::kMinDecryptOnlyBits to kMaxBits are taken.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/keys/rsa_key.h"
#include "platform/keys/secret_bytes.h"

namespace cipherdesk::cryptoapi {

enum class KeyFileForm {
  kPrivateKeyBlob,  // 07 02 00 00, aiKeyAlg, "RSA2" ...
  kPublicKeyBlob,   // 06 02 00 00, aiKeyAlg, "RSA1" ...: no private key
  kPvk,             // magic B0B5F11E
  kPem,
  kDer,
  kUnrecognised,
};

[[nodiscard]] KeyFileForm RecogniseKeyFile(std::span<const std::uint8_t> content);

// "PRIVATEKEYBLOB", "PUBLICKEYBLOB", "PVK", "PEM", "DER" (for messages).
[[nodiscard]] const char* KeyFileFormName(KeyFileForm form);

// Asked for the passphrase only when the file turns out to be protected,
// at most once a reading; nullopt gives up (whoever asked has said why).
using PassphraseSource = std::function<std::optional<SecretBytes>()>;

struct ForeignKeyReading {
  enum class Status {
    kRead,             // `key`
    kUnrecognised,     // none of the forms above
    kPublicOnly,       // a public key, with no private half
    kDamaged,          // the form was recognised but does not decode
    kWrongPassphrase,  // protected, and it did not open: wrong passphrase, or damaged
    kNoPassphrase,     // protected, and the source gave none
    kTooCostly,        // protected under a key derivation beyond our limits (`derivation`)
    kUnusable,         // a key, but not RSA of a size we take (`unusable`)
    kOutOfMemory,      // the decoders ran out of memory: nothing is known of the file
  };
  Status status = Status::kUnrecognised;
  KeyFileForm form = KeyFileForm::kUnrecognised;
  std::optional<RsaKeyPair> key;
  UnusableKey unusable;
  KeyDerivationCost derivation;
};

[[nodiscard]] ForeignKeyReading ReadForeignKey(std::span<const std::uint8_t> content,
                                               const PassphraseSource& passphrase);

}  // namespace cipherdesk::cryptoapi
